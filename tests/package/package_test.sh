#!/usr/bin/env bash
# Builds the Debian package from the built binaries, unpacks it into a
# scratch root and checks it as an installed program:
#   - lintian reports no error; the desktop entry and the AppStream
#     metainfo validate; every icon size, the help page and the manual pages
#     are there; the metainfo's release is the program's version;
#   - the unpacked corvina-cli answers --help;
#   - the unpacked window, started offscreen with a scratch HOME, writes
#     soft.dat (19808 bytes) into ~/.local/share/Corvina and reads the
#     extension INI put there (its configuration address is the stand-in,
#     which sees the request);
#   - the unpacked corvina-cli uses the same folder and INI;
#   - nothing is written beside the binaries or into the current directory.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "${1:?usage: package_test.sh BUILD_DIR VERSION}" && pwd)
version=${2:?usage: package_test.sh BUILD_DIR VERSION}
root=$(cd "$(dirname "$0")/../.." && pwd)

scratch=$(mktemp -d)
window_pid=
cleanup() {
  if [[ -n $window_pid ]] && kill -0 "$window_pid" 2>/dev/null; then
    kill "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
  fi
  standin_stop
  rm -rf "$scratch"
}
fail() {
  echo "package test: $*" >&2
  exit 1
}

# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap cleanup EXIT

# The package, from the binaries already built.
(cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log" >&2
  fail "cpack failed"
}
debs=("$scratch"/pkg/corvina_"$version"_*.deb)
[[ -f ${debs[0]} ]] || fail "no corvina_${version}_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
lintian_args=(--fail-on error)
if [[ $(id -u) -eq 0 ]]; then lintian_args+=(--allow-root); fi
lintian "${lintian_args[@]}" "$deb" || fail "lintian reports errors"

dest=$scratch/root
dpkg-deb -x "$deb" "$dest"
usr=$dest/usr
desktop=$(echo "$usr"/share/applications/*.desktop)
metainfo=$(echo "$usr"/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 || {
  cat "$scratch/appstream.log" >&2
  fail "metainfo does not validate"
}
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"
grep -qx 'Exec=corvina' "$desktop" || fail "desktop entry does not start corvina"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for icon_file in "$root"/src/gui/resources/icons/corvina-*.png; do
  size=$(basename "$icon_file" .png)
  size=${size#corvina-}
  [[ -f $usr/share/icons/hicolor/${size}x${size}/apps/$icon.png ]] || fail "icon $size missing"
done
for f in bin/corvina bin/corvina-cli share/corvina/help/index.html share/man/man1/corvina.1.gz \
  share/man/man1/corvina-cli.1.gz share/doc/corvina/copyright; do
  [[ -e $usr/$f ]] || fail "$f missing"
done

# Into a file first: grep -q leaves at the first line, and the rest of the
# text would then meet a closed pipe (status 141 under pipefail).
"$usr/bin/corvina-cli" --help >"$scratch/help.txt" || fail "corvina-cli --help"
grep -q '^usage: corvina-cli' "$scratch/help.txt" || fail "corvina-cli --help"

# Everything below runs with a scratch HOME from a scratch current directory;
# the unpacked tree must stay as it is.
home=$scratch/home
work=$scratch/work
mkdir -p "$home" "$work"
find "$dest" -printf '%P %s %T@\n' | LC_ALL=C sort >"$scratch/tree.before"
data=$home/.local/share/Corvina

standin_start
write_service_ini "$data"
printf '[配置服务]\n地址1=http://config.localhost:%s/service/down\n' "$standin_port" >>"$data/下载器扩展设置.ini"
run_env=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME="$home" QT_QPA_PLATFORM=offscreen)

(cd "$work" && exec "${run_env[@]}" "$usr/bin/corvina" >"$scratch/window.log" 2>&1) &
window_pid=$!
settings=$data/soft.dat
# Up to a minute: the test may share the machine with others.
for _ in $(seq 600); do
  if [[ -f $settings && $(stat -c %s "$settings") -eq 19808 ]] &&
    curl -s --noproxy '*' "http://127.0.0.1:$standin_port/_standin/log" | grep -q 'config.localhost'; then
    break
  fi
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -f $settings ]] || {
  cat "$scratch/window.log" >&2
  fail "the window wrote no $settings"
}
[[ $(stat -c %s "$settings") -eq 19808 ]] || fail "soft.dat has $(stat -c %s "$settings") bytes"
curl -s --noproxy '*' "http://127.0.0.1:$standin_port/_standin/log" | grep -q 'config.localhost' || {
  cat "$scratch/window.log" >&2
  fail "the window did not read the extension INI in $data"
}
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
window_pid=

# The command line finds the same folder: its INI points the list at the
# stand-in's demo member.
listing=$(cd "$work" && "${run_env[@]}" "$usr/bin/corvina-cli" list "http://photo.localhost:$standin_port/demo") ||
  fail "corvina-cli list failed: $listing"
grep -q '获取相册列表完成' <<<"$listing" || fail "corvina-cli list did not finish: $listing"

find "$dest" -printf '%P %s %T@\n' | LC_ALL=C sort >"$scratch/tree.after"
diff "$scratch/tree.before" "$scratch/tree.after" >&2 || fail "something was written beside the binaries"
[[ -z $(ls -A "$work") ]] || fail "something was written into the current directory: $(ls -A "$work")"
echo "package test: passed"
