#!/usr/bin/env bash
# ./corvina.sh windows-test: builds the Windows programs (scripts/windows/
# build.sh) and tries them under Wine against the stand-in service, which
# runs on the Linux side on loopback as it does for the Linux tests:
#   1. the core, command-line and window test programs (ctest; the window
#      tests on Qt's offscreen platform), except those named below;
#   2. the zip, unpacked: corvina-cli.exe lists and downloads the demo
#      member; the window (the test program's, then the zip's own, driven
#      with xdotool) lists and downloads it under Xvfb, with screenshots;
#   3. the installer: silent install for the current user, the installed
#      command line runs, silent uninstall removes what it installed.
# Prints what it skipped and why; exits non-zero on the first failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/windows/env.sh
source "$here/env.sh"

[[ ${CORVINA_WINDOWS_SKIP_BUILD:-} == 1 ]] || bash "$here/build.sh"

WINEPATH=$(win_dll_dirs)
export WINEPATH
# Wine hands no QT_* variable of the Linux side to a Windows program; a
# WINEQT_* one reaches it as QT_*. Without a console Qt sends its messages,
# and Qt Test its whole log, to the debugger: to the terminal instead.
export WINEQT_FORCE_STDERR_LOGGING=1
wineboot -i >/dev/null 2>&1 || true
# Windows maps the dialog font "MS Shell Dlg" (Qt's default font there) to
# a font of its own: Tahoma, and SimSun on a Chinese Windows. Debian's Wine
# has no Tahoma in its prefix, and its font fallback then takes "DejaVu Math
# TeX Gyre", with which Qt's GDI font engine draws labels but nothing in a
# line edit. The prefix maps the dialog font to the Chinese font that is
# there, as a Chinese Windows maps it to its own.
for dialog_font in "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$dialog_font" /d "Noto Sans CJK SC" /f >/dev/null 2>&1
done
# Wine's desktop process stays bound to the display it started on: before a
# step on a new display, the Wine session of the last step ends.
end_wine_session() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# Tests that cannot run under Wine, with the reason (also in the README).
# Wine accepts a self-signed certificate even with verification on, so a
# test that expects a refused certificate cannot pass there.
not_under_wine=(
  # "<ctest name or regex>|<reason>"
  "IsInsideFolder.DotStepsAndLinksCannotLeadOut|QFile::link makes a shell shortcut on Windows, not a link the file system follows (real symbolic links need a privilege Wine and most users lack)"
  "FirstTargetOutside.AgreesWithTheCheckOfEachTarget|QFile::link makes a shell shortcut on Windows, not a link the file system follows (real symbolic links need a privilege Wine and most users lack)"
  "CoverFiles.ARecordedNameTakenByAFolderOrLinkIsLeftAlone|QFile::link makes a shell shortcut on Windows, not a link the file system follows (real symbolic links need a privilege Wine and most users lack)"
  "DownloadEndToEnd.TargetsOutsideTheSaveFolderAreRefused|QFile::link makes a shell shortcut on Windows, not a link the file system follows (real symbolic links need a privilege Wine and most users lack)"
  "CliLedger.FullDiskUnderTheLedgerIsToldAndTheNextMissingRunFetchesWhatItLacks|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "WholeFile.ReplacesWholeOrLeavesNoCutFile|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "LedgerFaults.FullDiskLosesNoRecordWithoutAWordAndIsNeverTakenForDamage|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "SettingsSave.FullDiskKeepsTheOldFile|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "AlbumCsv.AFailedWriteKeepsTheEarlierFile|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "OutputFiles.FullDiskKeepsTheEarlierFile|a full disk is made with the Linux file size limit (setrlimit) or a small tmpfs mount; Windows has neither"
  "CliDuplicates.SaveWritesEveryPictureAndDuplicatesGroupsExactlyTheIdenticalOnes|hard links are told apart by inode and link count (stat), which Windows' stat does not give"
  "CliDuplicates.LinkGivesOneFileUnderEveryName|hard links are told apart by inode and link count (stat), which Windows' stat does not give"
  "SavedCopiesTest.EachChoiceWithTheOriginalHereElsewhereOrDifferent|hard links are told apart by inode (stat), which Windows' stat does not give; the other device is /dev/shm"
)
exclude=""
# Not built for Windows at all (the source says why next to each):
#   CliDownload.StopSignalEndsTheRunWithoutPartFilesAndSavesCookies,
#   CliBusyHost.StopSignalEndsAWaitAtOnce,
#   CliList.StopSignalDuringTheListEndsItWithTheSignalStatus,
#   CliWatch.TheNextRunFinishesWhatAnInterruptedRunStarted: POSIX signals
#   (Windows cannot send SIGINT or SIGTERM to another process);
#   test_loginwindow, test_loginflow: no Qt WebEngine for MinGW;
#   fuzz_seed_replay, standin_python, package_install: Linux scripts.
# Skipped inside: SettingsSave.ReadOnlyFolderKeepsTheOldFile and the locked
# folder of SaveFile.TargetThatCannotBeWrittenFailsTheExchange (a folder's
# read-only attribute stops no write on Windows); the 0600 mode check of the
# cookie file (Windows files have no mode).
echo "== Not built for Windows: the four CLI stop-signal tests (POSIX signals), the login browser tests (no Qt WebEngine), fuzz_seed_replay, standin_python, package_install (Linux scripts)"
if ((${#not_under_wine[@]})); then
  echo "== Not run under Wine:"
  for entry in "${not_under_wine[@]}"; do
    echo "   ${entry%%|*}: ${entry#*|}"
    exclude+="${exclude:+|}${entry%%|*}"
  done
fi

# shellcheck source=scripts/lib-standin.sh
source "$win_root/scripts/lib-standin.sh"
work=$(mktemp -d)
trap 'standin_stop; rm -rf "$work"' EXIT
# One stand-in on the Linux side for every test program: Wine starts a
# Linux program from a Windows one, but does not connect its output to the
# pipe the test reads the port from.
standin_start
port=$standin_port
export CORVINA_STANDIN_PORT=$port

echo "== Test programs under Wine"
start=$(date +%s)
ctest_log=$work/ctest.log
if ! (cd "$win_build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j 1 \
  ${exclude:+-E "$exclude"}) | tee "$ctest_log"; then
  # A test program that Wine could not start fails within 0.05 s without a
  # line of its own (seen in two of four whole runs, one test each time, a
  # different one, that passed on every rerun); a program that starts takes
  # 0.09 s at least. Those, and only those, run once more, and are named;
  # any other failure ends the run.
  # Names may hold spaces (parameterised cases): the name ends before the
  # run of dots that pads it.
  not_started=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \(.*\) \.*\*\*\*Failed *0\.0[0-4] sec$/\1/p' "$ctest_log")
  # Every test ctest lists as not passed: failed, timed out, crashed (not
  # the skipped or disabled ones, which ctest lists the same way).
  failed=$(sed -n 's/^\t[0-9]* - \(.*\) (\([^()]*\))$/\2\t\1/p' "$ctest_log" |
    awk -F '\t' '$1 != "Skipped" && $1 != "Disabled" && $1 != "Not Run" { print $2 }')
  if [[ -z $failed || $(sort <<<"$failed") != $(sort <<<"$not_started") ]]; then
    echo "windows-test: tests failed under Wine" >&2
    exit 1
  fi
  echo "== Not started by Wine at the first try, run again: $(tr '\n' ' ' <<<"$failed")"
  (cd "$win_build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j 1 --rerun-failed)
fi
echo "   took $(($(date +%s) - start)) s"

echo "== The zip: corvina-cli.exe lists and downloads the demo member"
(cd "$work" && unzip -q "$win_zip")
unpacked=$work/Corvina-$win_version
write_service_ini "$unpacked"
address="http://photo.localhost:$port/demo"
# The unpacked folder is writable: it is the program folder itself.
listing=$(WINEPATH= wine "$unpacked/corvina-cli.exe" list "$address" | tr -d '\r')
printf '%s\n' "$listing"
rows=$(printf '%s\n' "$listing" | awk -F '\t' 'NF >= 3 && $1 ~ /^[0-9]+$/ && $4 == "" { printf "%s%d", sep, $1; sep = "," }')
[[ -n $rows ]] || { echo "windows-test: the list has no public album" >&2; exit 1; }
# The demo member holds two pictures that fail on purpose (a 404 and a
# connection reset): status 3 naming just those two is the expected end.
status=0
WINEPATH= wine "$unpacked/corvina-cli.exe" download "$address" --albums "$rows" --save "Z:${work//\//\\}\\pictures" \
  >"$work/download.out" 2>"$work/download.err" || status=$?
tr -d '\r' <"$work/download.out" | tail -3
tr -d '\r' <"$work/download.err"
# Paths in messages are Windows' own: "\" between the folders.
not_downloaded=$(tr -d '\r' <"$work/download.err" | sed -n 's#^corvina-cli: failed: .*\\\([^\\]*\): .*#\1#p' | sort | tr '\n' ' ')
if ((status != 0)) && ! [[ $status == 3 && $not_downloaded == "404页面.jpg 连接重置.jpg " ]]; then
  echo "windows-test: the download ended with status $status (failed: ${not_downloaded:-none})" >&2
  exit 1
fi
pictures=$(find "$work/pictures" -type f -name '*.jpg' | wc -l)
echo "   pictures downloaded: $pictures"
((pictures > 0)) || { echo "windows-test: nothing was downloaded" >&2; exit 1; }

echo "== The console: corvina-cli.exe in Wine's console (a terminal) on code pages 936, 437 and 65001"
# In a terminal Wine gives the program a real console; its Chinese must be
# readable whatever the console's code page (the program writes wide text
# there and changes no code page). The code page after the run is not
# checked here: under Wine a code page set with chcp is not what the next
# program in that console reads (measured: chcp 936, then a program that
# prints GetConsoleOutputCP gets 437).
cli_win=$(winepath -w "$unpacked/corvina-cli.exe")
for codepage in 936 437 65001; do
  screen=$(LANG=C.UTF-8 WINEPATH= script -qec "wine cmd /c 'chcp $codepage >nul & $cli_win list $address'" \
    /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')
  grep -q "春天的花" <<<"$screen" ||
    { printf '%s\n' "$screen" >&2; echo "windows-test: on code page $codepage the console shows no readable Chinese" >&2; exit 1; }
  echo "   code page $codepage: the Chinese titles are readable"
done

echo "== The fields of the window draw their text with Windows' own font engine (Xvfb)"
end_wine_session
xvfb-run -a -s "-screen 0 1280x900x24" wine "$win_build/bin/test_mainwindow.exe" typedTextIsDrawnInTheFields 2>&1 |
  tr -d '\r' | tee "$work/fields.log" | grep -E '^(PASS|FAIL|Totals)' || true
grep -q '^PASS   : MainWindowTest::typedTextIsDrawnInTheFields()' "$work/fields.log" ||
  { echo "windows-test: a field of the window drew no text" >&2; exit 1; }

echo "== The window under Wine and Xvfb: the test program lists the demo member and downloads three albums (screenshot)"
shot=$win_build/screenshot-window-wine.png
rm -f "$shot"
end_wine_session
xvfb-run -a -s "-screen 0 1280x900x24" \
  wine "$win_build/bin/window_snapshot.exe" "Z:${shot//\//\\}" ledger >/dev/null 2>&1 || true
[[ -s $shot ]] || { echo "windows-test: no screenshot was written" >&2; exit 1; }
echo "   $shot (look at it: the Chinese texts must be drawn)"

echo "== The window of the zip under Wine and Xvfb: Enter lists the demo member, two albums picked and downloaded"
list_shot=$win_build/screenshot-zip-window-list.png
download_shot=$win_build/screenshot-zip-window-download.png
rm -f "$list_shot" "$download_shot"
end_wine_session
xvfb-run -a -s "-screen 0 1280x900x24" \
  bash "$here/window-run.sh" "$unpacked" "$address" "$work/window" "$list_shot" "$download_shot"
for album in 春天的花 "旅行2013 夏"; do
  [[ -f "$work/window/demo/$album/pic.zmk" ]] ||
    { echo "windows-test: the window did not download the album $album" >&2; exit 1; }
done
echo "   $(find "$work/window" -type f -name '*.jpg' | wc -l) pictures; $list_shot and $download_shot (look at them)"
end_wine_session

echo "== The installer: install, run, uninstall (silent; for all users, then for the current user)"
# Installed, the program keeps its files in %APPDATA%\Corvina whatever its
# rights (Wine's user is an administrator, who could write into Program
# Files), never in the install folder; the silent uninstaller removes what
# it installed and keeps those files, saying where they are.
win_folder() { winepath -u "$(wine cmd /c "echo %$1%" | tr -d '\r')"; }
user_data=$(win_folder APPDATA)/Corvina
# Where Wine's Task Scheduler keeps the scheduled watch's task.
task_file=$(win_folder WINDIR)/system32/tasks/Corvina/watch
for mode in AllUsers CurrentUser; do
  case $mode in
    AllUsers) installed=$(win_folder ProgramW6432)/Corvina ;;
    CurrentUser) installed=$(win_folder LOCALAPPDATA)/Programs/Corvina ;;
  esac
  rm -rf "$user_data"
  write_service_ini "$user_data"
  # For all users the installer and the uninstaller start an elevated copy
  # of themselves and return at once: the Wine session's end tells when
  # that copy has finished.
  WINEPATH= wine "$win_setup" /S /$mode
  wineserver -w
  [[ -f $installed/corvina.exe && -f $installed/corvina-cli.exe && -f $installed/corvina-watch.exe &&
     -f $installed/installed.txt ]] ||
    { echo "windows-test: not installed in $installed ($mode)" >&2; exit 1; }
  installed_files=$(cd "$installed" && find . -type f | sort)
  WINEPATH= wine "$installed/corvina-cli.exe" download "$address" --albums 1 --save "Z:${work//\//\\}\\installed-$mode" \
    >/dev/null 2>&1 || true
  [[ -f $user_data/ledger.sqlite && -f $user_data/soft.dat ]] ||
    { echo "windows-test: the installed program ($mode) kept no ledger or settings in $user_data" >&2; exit 1; }
  [[ $(cd "$installed" && find . -type f | sort) == "$installed_files" ]] ||
    { echo "windows-test: the installed program ($mode) wrote into $installed" >&2; exit 1; }
  # A schedule set with the installed program goes with the uninstall.
  # schtasks gives up on Wine's Task Scheduler service after ten seconds,
  # which a new session on a busy machine can take: started first.
  wine sc start Schedule >/dev/null 2>&1 || true
  for _ in $(seq 60); do wine sc query Schedule 2>/dev/null | grep -q RUNNING && break; sleep 1; done
  scheduled=0
  if WINEPATH= wine "$installed/corvina-cli.exe" watch schedule --daily 06:30 >/dev/null 2>&1 && [[ -f $task_file ]]; then
    scheduled=1
  else
    echo "   $mode: the schedule could not be set (Wine's Task Scheduler service did not start): its removal is not checked"
  fi
  # _?= keeps the uninstaller in place, so this waits until it has finished.
  WINEPATH= wine "$installed/uninstall.exe" /S /$mode "_?=$(winepath -w "$installed")"
  wineserver -w
  rm -f "$installed/uninstall.exe" # it cannot delete itself when run in place
  left=$(find "$installed" -type f 2>/dev/null || true)
  [[ -z $left ]] || { echo "windows-test: left after uninstall ($mode): $left" >&2; exit 1; }
  [[ $scheduled == 0 || ! -f $task_file ]] ||
    { echo "windows-test: the uninstall ($mode) left the scheduled task" >&2; exit 1; }
  [[ -f $user_data/ledger.sqlite && -f $user_data/soft.dat ]] ||
    { echo "windows-test: the silent uninstall ($mode) did not keep the settings and ledger in $user_data" >&2; exit 1; }
  echo "   $mode: installed in $installed, files in $user_data, kept there after the silent uninstall"
done
rm -rf "$user_data"
echo "== windows-test passed"
