#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   ./corvina.sh demo    install what is missing, build, run the demo (the window
#                        with a display, else the command-line demo)
#   ./corvina.sh cli-demo  the command-line demo
#   ./corvina.sh test    install what is missing, build, run every test
#   ./corvina.sh build   install what is missing and build
#   ./corvina.sh window  install what is missing, build, run the window on the demo
#   ./corvina.sh bench   build and run the benchmarks
#   ./corvina.sh package install what is missing, build, write the Debian
#                        package build/corvina_<version>_<arch>.deb
#   ./corvina.sh fuzz [SECONDS]  run every fuzz target that long (default 60)
#   ./corvina.sh sanitize        the tests under ASan+UBSan, then TSan
#   ./corvina.sh windows  the 64-bit Windows build (MinGW-w64, libraries
#                        cross-built once into ~/.cache/corvina/win64):
#                        build-windows/Corvina-<version>-win64.zip and -setup.exe
#   ./corvina.sh windows-test  the Windows build, then its tests under Wine
#   ./corvina.sh windows-proxy  the Windows build under Wine through real squid
#                        with the proxy set only in Internet Settings
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
build=${CORVINA_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)

install_deps() { bash "$root/scripts/install-deps.sh"; }

build() {
  install_deps
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
}

cmd=${1:-demo}
shift || true
case "$cmd" in
  build) build "$@" ;;
  test)
    build
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  demo)
    build
    if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
      exec bash "$root/scripts/window.sh" "$build" "$@"
    fi
    exec bash "$root/scripts/demo.sh" "$build" "$@"
    ;;
  cli-demo)
    build
    exec bash "$root/scripts/demo.sh" "$build" "$@"
    ;;
  window)
    build
    exec bash "$root/scripts/window.sh" "$build" "$@"
    ;;
  bench)
    build
    bash "$root/scripts/bench.sh" "$build" "$@"
    ;;
  package)
    build
    cd "$build"
    rm -f corvina_*.deb
    cpack -G DEB
    lintian_args=(--fail-on error)
    if [[ $(id -u) -eq 0 ]]; then lintian_args+=(--allow-root); fi
    lintian "${lintian_args[@]}" corvina_*.deb
    ls -l "$build"/corvina_*.deb
    ;;
  fuzz) exec bash "$root/scripts/fuzz.sh" "$@" ;;
  sanitize) exec bash "$root/scripts/sanitize.sh" "$@" ;;
  windows) exec bash "$root/scripts/windows/build.sh" "$@" ;;
  windows-test) exec bash "$root/scripts/windows/test.sh" "$@" ;;
  windows-proxy) exec bash "$root/scripts/windows/proxy-check.sh" "$@" ;;
  *)
    echo "usage: $0 demo|cli-demo|window|test|build|bench|package|fuzz [SECONDS]|sanitize|windows|windows-test|windows-proxy" >&2
    exit 2
    ;;
esac
