#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, or clang with CXX=clang++) in its own
# build folder, then the threaded tests with ThreadSanitizer
# (scripts/tsan.sh). Any report fails the run.
#   scripts/sanitize.sh [asan-build-dir] [tsan-build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
asan_build=${1:-$root/build-asan}
tsan_build=${2:-$root/build-tsan}
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/install-deps.sh"
start=$SECONDS
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVINA_ASAN=ON \
  -DCORVINA_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan_build" -j "$jobs"

# Leaks inside the system's font, graphics and browser libraries are theirs,
# not ours.
suppressions=$asan_build/lsan.supp
printf '%s\n' 'leak:libfontconfig' 'leak:libdbus' 'leak:libglib' 'leak:libQt6WebEngineCore' >"$suppressions"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$suppressions
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
# The two login-window tests load Qt WebEngine, whose Chromium frees some
# objects with a size other than the one it allocated them with (a report
# inside that library that cannot be suppressed by name): they run with
# that one check off, everything else with it on.
webengine='^gui_login(window|flow)$'
(cd "$asan_build" && ctest --output-on-failure -j "$jobs" --timeout 900 -E "$webengine") || status=1
(cd "$asan_build" && ASAN_OPTIONS=$ASAN_OPTIONS:new_delete_type_mismatch=0 \
  ctest --output-on-failure -j "$jobs" --timeout 900 -R "$webengine") || status=1
echo "AddressSanitizer and UndefinedBehaviorSanitizer: $((SECONDS - start)) s"

start=$SECONDS
bash "$root/scripts/tsan.sh" "$tsan_build" || status=1
echo "ThreadSanitizer: $((SECONDS - start)) s"
exit $status
