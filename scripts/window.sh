#!/usr/bin/env bash
# The window on the demo: the stand-in photo service on a free loopback
# port, the program folder demo/app whose extension INI points every
# service host at it, and Corvina's window started from that folder with
# the demo member's address in the address field. The stand-in stops when
# the window closes. Usage: scripts/window.sh BUILD_DIR (./corvina.sh window).
set -euo pipefail

build=$(cd "${1:?usage: window.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/corvina"
app="$root/demo/app"

if [[ ! -x $program ]]; then
  echo "window: $program is missing; build first (./corvina.sh build)" >&2
  exit 1
fi

# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap standin_stop EXIT
standin_start
write_service_ini "$app"
mkdir -p "$root/demo/pictures"

address="http://photo.localhost:$standin_port/demo"
echo "Stand-in photo service on port $standin_port; the demo member: $address"
echo "Private albums: answer 是, log in with user demo and password demo, close the login window."
if [[ $(id -u) -eq 0 && -z ${QTWEBENGINE_CHROMIUM_FLAGS:-} ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
fi
cd "$app"
"$program" --address "$address" --save "$root/demo/pictures/"
