#!/usr/bin/env bash
# ./corvina.sh windows: the 64-bit Windows build, made here with Debian's
# MinGW-w64. Installs what is missing, cross-builds the libraries from
# Debian's source packages into ~/.cache/corvina/win64 (once; reused after),
# builds Corvina into build-windows/ and writes
#   build-windows/Corvina-<version>-win64.zip
#   build-windows/Corvina-<version>-win64-setup.exe
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=scripts/windows/env.sh
source "$here/env.sh"

windows_packages=(
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  libz-mingw-w64-dev wine64 wine xvfb xauth nsis zip unzip fonts-noto-cjk dpkg-dev
  tcl # SQLite makes its amalgamation with it
  xdotool imagemagick # windows-test drives the window under Xvfb and takes its screenshots
)
# The Linux set as well: the host's Qt tools (moc, rcc, uic) of the same
# version, googletest's sources, Python for the stand-in.
bash "$root/scripts/install-deps.sh" "${windows_packages[@]}"

start=$(date +%s)
bash "$here/deps.sh" all
echo "[windows] libraries ready after $(($(date +%s) - start)) s"

prefixes="$win_qt;$win_curl;$win_sqlite;$win_lz4;$win_gtest"
cmake -S "$root" -B "$win_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefixes" -DCMAKE_FIND_ROOT_PATH="$prefixes" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCORVINA_BUILD_BENCH=OFF \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$win_build" -j "$win_jobs"
bash "$here/package.sh"
echo "[windows] done after $(($(date +%s) - start)) s"
