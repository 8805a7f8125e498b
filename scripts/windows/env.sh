# Sourced by the Windows scripts: where the cache, the libraries and the
# build live, and how Wine finds the DLLs. Defines variables only.
win_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
win_cache=${CORVINA_CACHE:-$HOME/.cache/corvina}
win_libs=${CORVINA_WIN_CACHE:-$win_cache/win64}
win_build=${CORVINA_WINDOWS_BUILD_DIR:-$win_root/build-windows}
win_jobs=${CORVINA_JOBS:-$(nproc 2>/dev/null || echo 2)}
win_version=$(sed -n 's/.*kOwnVersion\[\] = u"\([0-9.]*\)".*/\1/p' "$win_root/src/core/startup/startupconfig.h")
win_qt=$win_libs/qt-6.4.2
win_curl=$win_libs/curl-7.88.1
win_sqlite=$win_libs/sqlite-3.40.1
win_lz4=$win_libs/lz4-1.9.4
win_gtest=$win_libs/googletest-$(dpkg-query -W -f='${Version}' googletest 2>/dev/null | sed 's/-.*//')
win_stage=$win_build/stage/Corvina-$win_version
win_zip=$win_build/Corvina-$win_version-win64.zip
win_setup=$win_build/Corvina-$win_version-win64-setup.exe

# Wine: a prefix of our own in the cache, quiet, and the DLL folders (Qt's,
# the MinGW runtime's) on its search path for the programs of the build tree.
export WINEPREFIX=${WINEPREFIX:-$win_cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
win_dll_dirs() {
  local dirs=("$win_qt/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
              /usr/x86_64-w64-mingw32/lib /usr/x86_64-w64-mingw32/bin)
  local out="" d
  for d in "${dirs[@]}"; do out+="${out:+;}Z:${d//\//\\}"; done
  printf '%s' "$out"
}
