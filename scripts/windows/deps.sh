#!/usr/bin/env bash
# Cross-builds the libraries Corvina needs on Windows from Debian's own source
# packages into a cache outside the tree, keyed by version, so a second run
# reuses them:  scripts/windows/deps.sh [qt|curl|sqlite|lz4|gtest|all]
# Each library is installed into $CORVINA_WIN_CACHE/<name>-<version>/ and a
# ".done" marker is written only after its install finished.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${CORVINA_CACHE:-$HOME/.cache/corvina}
win=${CORVINA_WIN_CACHE:-$cache/win64}
srcs=$cache/src
jobs=${CORVINA_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The libraries' build folders name their toolchain file; a copy in the
# cache keeps an interrupted build resumable after this checkout is gone.
toolchain=$win/mingw-w64-x86_64.cmake
mkdir -p "$win"
cmp -s "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain" 2>/dev/null ||
  cp "$root/cmake/mingw-w64-x86_64.cmake" "$toolchain"
nice_cmd=(nice -n "${CORVINA_NICE:-5}")

qt_version=6.4.2
curl_version=7.88.1
sqlite_version=3.40.1
lz4_version=1.9.4
gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null | sed 's/-.*//' || true)

log() { printf '[windows deps] %s\n' "$*" >&2; }

fetch_sources() {
  mkdir -p "$srcs"
  local need=()
  compgen -G "$srcs/qt6-base_${qt_version}*.orig.tar.*" >/dev/null || need+=(qt6-base)
  compgen -G "$srcs/curl_${curl_version}.orig.tar.*" >/dev/null || need+=(curl)
  compgen -G "$srcs/sqlite3_${sqlite_version}.orig.tar.*" >/dev/null || need+=(sqlite3)
  compgen -G "$srcs/lz4_${lz4_version}.orig.tar.*" >/dev/null || need+=(lz4)
  ((${#need[@]})) || return 0
  if ! apt-get source --print-uris "${need[@]}" >/dev/null 2>&1; then
    log "the archive's deb-src entries are missing: adding them"
    enable_deb_src
  fi
  (cd "$srcs" && apt-get source --download-only "${need[@]}")
}

enable_deb_src() {
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  local f=/etc/apt/sources.list.d/corvina-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources \
      | sed 's/^Types: deb$/Types: deb-src/' | "${sudo[@]}" tee "$f" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | "${sudo[@]}" tee /etc/apt/sources.list.d/corvina-deb-src.list >/dev/null
  fi
  "${sudo[@]}" apt-get update -q
}

unpack() { # unpack <tarball glob> <dir name>
  local dir=$win/src/$2
  if [[ ! -d $dir ]]; then
    mkdir -p "$win/src"
    local t
    t=$(compgen -G "$srcs/$1" | grep -v '\.asc$' | head -1)
    [[ -n $t ]] || { log "no source archive $1 in $srcs"; return 1; }
    log "unpacking $(basename "$t")"
    tar -C "$win/src" -xf "$t" || return 1
  fi
  echo "$dir"
}

build_qt() {
  local prefix=$win/qt-$qt_version
  [[ -f $prefix/.done ]] && { log "Qt $qt_version: cached in $prefix"; return; }
  local src
  src=$(unpack "qt6-base_${qt_version}*.orig.tar.*" "qtbase-everywhere-src-$qt_version") || exit 1
  local bld=$win/build/qt-$qt_version
  log "Qt $qt_version: configuring (about 45 minutes cold on 2 cores)"
  # Host tools (moc, rcc, uic) come from the host's Qt of the same version.
  # Bundled third-party libraries only; OpenGL off through its input (the
  # plain feature switch leaves dynamic OpenGL half on); Debian's repacked
  # source has no wintab headers, so tablet events are off.
  "${nice_cmd[@]}" cmake -G Ninja -S "$src" -B "$bld" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_GENERATE_SBOM=OFF \
    -DINPUT_opengl=no \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_sqlite=OFF \
    -DFEATURE_system_textmarkdownreader=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_icu=OFF \
    -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_png=ON \
    -DFEATURE_testlib=ON -DFEATURE_network=ON -DFEATURE_widgets=ON
  log "Qt $qt_version: building"
  "${nice_cmd[@]}" cmake --build "$bld" -j "$jobs"
  cmake --install "$bld"
  touch "$prefix/.done"
  log "Qt $qt_version: installed in $prefix ($(du -sh "$prefix" | cut -f1))"
}

build_curl() {
  local prefix=$win/curl-$curl_version
  [[ -f $prefix/.done ]] && { log "libcurl $curl_version: cached"; return; }
  local src
  src=$(unpack "curl_${curl_version}.orig.tar.*" "curl-$curl_version") || exit 1
  local bld=$win/build/curl-$curl_version
  log "libcurl $curl_version: building (Schannel, zlib, static)"
  # No CA bundle or path: otherwise a Linux certificate path is baked in;
  # Schannel uses Windows' own certificate store.
  "${nice_cmd[@]}" cmake -G Ninja -S "$src" -B "$bld" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF
  "${nice_cmd[@]}" cmake --build "$bld" -j "$jobs"
  cmake --install "$bld"
  touch "$prefix/.done"
}

build_sqlite() {
  local prefix=$win/sqlite-$sqlite_version
  [[ -f $prefix/.done ]] && { log "SQLite $sqlite_version: cached"; return; }
  local src
  src=$(unpack "sqlite3_${sqlite_version}.orig.tar.xz" "sqlite3-$sqlite_version") || exit 1
  local bld=$win/build/sqlite-$sqlite_version
  log "SQLite $sqlite_version: amalgamation on the host, compiled with MinGW"
  mkdir -p "$bld" "$prefix/include" "$prefix/lib"
  if [[ ! -f $bld/sqlite3.c ]]; then
    (cd "$bld" && "$src/configure" >/dev/null && make sqlite3.c >/dev/null)
  fi
  "${nice_cmd[@]}" x86_64-w64-mingw32-gcc-posix -O2 -c "$bld/sqlite3.c" -o "$bld/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_DQS=0
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" "$bld/sqlite3.o"
  cp "$bld/sqlite3.h" "$bld/sqlite3ext.h" "$prefix/include/"
  touch "$prefix/.done"
}

# liblz4's block format only (Firefox's session store): its one source file,
# compiled with MinGW into a static library.
build_lz4() {
  local prefix=$win/lz4-$lz4_version
  [[ -f $prefix/.done ]] && { log "LZ4 $lz4_version: cached"; return; }
  local src
  src=$(unpack "lz4_${lz4_version}.orig.tar.gz" "lz4-$lz4_version") || exit 1
  local bld=$win/build/lz4-$lz4_version
  log "LZ4 $lz4_version: lib/lz4.c compiled with MinGW"
  mkdir -p "$bld" "$prefix/include" "$prefix/lib"
  "${nice_cmd[@]}" x86_64-w64-mingw32-gcc-posix -O2 -c "$src/lib/lz4.c" -o "$bld/lz4.o"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/liblz4.a" "$bld/lz4.o"
  cp "$src/lib/lz4.h" "$prefix/include/"
  touch "$prefix/.done"
}

build_gtest() {
  local prefix=$win/googletest-$gtest_version
  [[ -f $prefix/.done ]] && { log "googletest $gtest_version: cached"; return; }
  [[ -d /usr/src/googletest ]] || { log "googletest sources missing (Debian: googletest)"; exit 1; }
  local bld=$win/build/googletest-$gtest_version
  log "googletest $gtest_version: building from /usr/src/googletest"
  "${nice_cmd[@]}" cmake -G Ninja -S /usr/src/googletest -B "$bld" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  "${nice_cmd[@]}" cmake --build "$bld" -j "$jobs"
  cmake --install "$bld"
  touch "$prefix/.done"
}

what=${1:-all}
fetch_sources
case "$what" in
  qt) build_qt ;;
  curl) build_curl ;;
  sqlite) build_sqlite ;;
  lz4) build_lz4 ;;
  gtest) build_gtest ;;
  libs) build_curl; build_sqlite; build_lz4; build_gtest ;;
  all) build_curl; build_sqlite; build_lz4; build_gtest; build_qt ;;
  *) echo "usage: $0 qt|curl|sqlite|lz4|gtest|libs|all" >&2; exit 2 ;;
esac
