#!/usr/bin/env bash
# The zip and the installer from the Windows build (scripts/windows/build.sh
# calls it): the install rules lay the folder out, the binaries are
# stripped, the zip unpacks into one folder that runs where it lies, and
# NSIS makes a 64-bit installer whose uninstaller removes exactly the files
# it installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/windows/env.sh
source "$here/env.sh"

rm -rf "$win_build/stage"
cmake --install "$win_build" --prefix "$win_stage" >/dev/null
find "$win_stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

rm -f "$win_zip" "$win_setup"
(cd "$win_build/stage" && zip -qr -9 "$win_zip" "Corvina-$win_version")

# The install and uninstall lists, folder by folder.
files=$win_build/stage/install-files.nsh
unfiles=$win_build/stage/uninstall-files.nsh
: >"$files"
: >"$unfiles"
while IFS= read -r -d '' dir; do
  rel=${dir#"$win_stage"}
  rel=${rel#/}
  win_rel=${rel//\//\\}
  printf 'SetOutPath "$INSTDIR%s"\n' "${win_rel:+\\$win_rel}" >>"$files"
  while IFS= read -r -d '' file; do
    name=$(basename "$file")
    printf 'File "%s"\n' "$file" >>"$files"
    printf 'Delete "$INSTDIR%s\\%s"\n' "${win_rel:+\\$win_rel}" "$name" >>"$unfiles"
  done < <(find "$dir" -maxdepth 1 -type f -print0 | sort -z)
done < <(find "$win_stage" -type d -print0 | sort -z)
# Folders last, deepest first; RMDir leaves any that still hold a file.
while IFS= read -r -d '' dir; do
  rel=${dir#"$win_stage"/}
  printf 'RMDir "$INSTDIR\\%s"\n' "${rel//\//\\}" >>"$unfiles"
done < <(find "$win_stage" -mindepth 1 -type d -print0 | sort -rz)

makensis -V2 -DVERSION="$win_version" -DSTAGE="$win_stage" -DFILES="$files" -DUNFILES="$unfiles" \
  -DOUTFILE="$win_setup" "$win_root/packaging/windows/corvina.nsi"
ls -l "$win_zip" "$win_setup"
du -sh "$win_stage"
