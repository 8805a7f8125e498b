#!/usr/bin/env bash
# Builds the core and its tests with ThreadSanitizer and runs them against one
# stand-in started outside the test processes (a process that starts children
# through QProcess gets false reports). Tests that start corvina-cli as a
# child are left out for the same reason; the CLI itself is checked by running
# the sanitized binary directly.
#   scripts/tsan.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVINA_TSAN=ON \
  -DCORVINA_BUILD_GUI=OFF -DCORVINA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
standin_start
trap standin_stop EXIT
export CORVINA_STANDIN_PORT=$standin_port
# Qt hands each system proxy query to libproxy on a thread of its own
# (QLibProxyWrapper) and waits for the answer on a QMutex and QWaitCondition,
# which Qt's uninstrumented futex code hides from ThreadSanitizer: the strings
# that cross that hand-off are reported as races. SQLite, also uninstrumented,
# keeps the descriptor of a connection closed while another connection of the
# process holds a lock on the same file and closes it later from whichever
# thread closes that other connection (under its own mutex): the close is
# reported against the open. libsecret talks to the secret service on a
# GLib worker thread of its own and hands the answer back through GLib's
# futex-based locks, also unseen by ThreadSanitizer. Only frames inside those
# libraries are suppressed; a race in our own code still shows.
suppressions=$build/tsan.supp
# At exit Qt's proxy wrapper thread is joined through the same unseen futex
# code, so the wrapper's wait condition destroyed after the thread's last
# wake is reported too (a program that ends while the machine is loaded);
# no code of ours uses QWaitCondition.
printf '%s\n' 'race:px_proxy_factory_get_proxies' 'race:libproxy.so.1' 'race:libsqlite3.so.0' \
  'race:libglib-2.0.so.0' 'race:libgio-2.0.so.0' 'race:libsecret-1.so.0' \
  'race:QWaitCondition::~QWaitCondition' >"$suppressions"
# die_after_fork=0: the tests of real network parts start squid and nginx
# through QProcess (fork, then exec at once) from a program that has threads.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 exitcode=66 die_after_fork=0 suppressions=$suppressions"
export QT_QPA_PLATFORM=offscreen

# The desktop secret store's tests start a keyring daemon and dbus-send
# through QProcess and leave GLib's bus threads running for the rest of the
# process: after them, ThreadSanitizer reports accesses made under one mutex
# in later tests. They run in a process of their own.
separate='SecretStoreDesktop*'
status=0
run() { # program, filter, log
  if ! "$1" --gtest_filter="$2" --gtest_brief=1 2>"$3"; then
    status=1
    grep -m 20 -E "WARNING: ThreadSanitizer|SUMMARY|FAILED" "$3" || true
  fi
  echo "   sanitizer reports: $(grep -c "WARNING: ThreadSanitizer" "$3" || true)"
}
for t in "$build"/bin/test_*; do
  name=$(basename "$t")
  echo "== $name"
  run "$t" "-Cli*:*Cli*:$separate" "$build/$name.tsan.log"
  if "$t" --gtest_list_tests --gtest_filter="$separate" | grep -q '^  '; then
    echo "== $name ($separate)"
    run "$t" "$separate" "$build/$name.separate.tsan.log"
  fi
done
exit $status
