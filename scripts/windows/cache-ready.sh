#!/usr/bin/env bash
# Exits 0 when every cross-built library of the Windows build is in the
# cache (so a Windows build takes minutes, not the better part of an hour),
# else names what is missing and exits 1.
set -euo pipefail
# shellcheck source=scripts/windows/env.sh
source "$(cd "$(dirname "$0")" && pwd)/env.sh"
missing=()
for lib in "$win_qt" "$win_curl" "$win_sqlite" "$win_lz4" "$win_gtest"; do
  [[ -f $lib/.done ]] || missing+=("$(basename "$lib")")
done
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64)
command -v wine >/dev/null || missing+=(wine)
command -v makensis >/dev/null || missing+=(nsis)
if ((${#missing[@]})); then
  echo "not cached: ${missing[*]}" >&2
  exit 1
fi
