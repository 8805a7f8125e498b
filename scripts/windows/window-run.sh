#!/usr/bin/env bash
# Run by scripts/windows/test.sh under xvfb-run: the real window of the
# unpacked zip under Wine, driven as a person would. Enter lists the member
# (the address is given with --address), two clicks pick the first two
# albums and one presses "下载"; a screenshot after each step.
#   window-run.sh PROGRAM_FOLDER ADDRESS SAVE_FOLDER LIST_SHOT DOWNLOAD_SHOT
# Exits non-zero when the window does not show up.
set -euo pipefail
app=$1 address=$2 save=$3 list_shot=$4 download_shot=$5

WINEPATH= wine "$app/corvina.exe" --address "$address" --save "Z:${save//\//\\}" >/dev/null 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true' EXIT

window=
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --name "相册下载" 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.5
done
if [[ -z $window ]]; then
  echo "window-run: the window did not show up; windows on the display:" >&2
  xdotool search --onlyvisible --name "" getwindowname %@ >&2 2>/dev/null || true
  exit 1
fi
sleep 2 # the start-up configuration fetch and the splash

xdotool windowfocus --sync "$window" key --clearmodifiers Return
sleep 6
import -window root "$list_shot"

# Positions inside the window: the first two rows of the album grid, and
# the button "下载" (top right).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 90)) $((Y + 181)) click 1
xdotool keydown ctrl mousemove $((X + 90)) $((Y + 212)) click 1 keyup ctrl
xdotool mousemove $((X + 896)) $((Y + 65)) click 1
sleep 8
import -window root "$download_shot"
xdotool key --window "$window" Escape || true
sleep 1
