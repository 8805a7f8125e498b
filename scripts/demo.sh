#!/usr/bin/env bash
# The demo: the stand-in photo service on a free loopback port, a program
# folder demo/app whose extension INI points every service host at it, the
# demo member's album list, and a download of its public albums into
# demo/pictures. Usage: scripts/demo.sh BUILD_DIR (./corvina.sh demo does it).
set -euo pipefail

build=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$build/bin/corvina-cli"
demo="$root/demo"
app="$demo/app"
pictures="$demo/pictures"

if [[ ! -x $cli ]]; then
  echo "demo: $cli is missing; build first (./corvina.sh build)" >&2
  exit 1
fi

# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap standin_stop EXIT
standin_start
port=$standin_port

rm -rf "$pictures"
write_service_ini "$app"

address="http://photo.localhost:$port/demo"
echo "== Stand-in photo service on port $port"
echo
echo "== corvina-cli list $address"
listing=$("$cli" --app-folder "$app" list "$address") || true
printf '%s\n' "$listing"

# Public albums: rows whose access column (the fourth) is empty.
rows=$(printf '%s\n' "$listing" | awk -F '\t' 'NF >= 3 && $1 ~ /^[0-9]+$/ && $4 == "" { printf "%s%d", sep, $1; sep = "," }')
if [[ -z $rows ]]; then
  echo "demo: the list has no public album" >&2
  exit 1
fi

echo
echo "== corvina-cli download $address --albums $rows --save demo/pictures --no"
status=0
"$cli" --app-folder "$app" download "$address" --albums "$rows" --save "$pictures" --no </dev/null || status=$?
echo "(exit status $status)"

echo
echo "== Written below demo/pictures (bytes, path)"
(cd "$pictures" && find . -type f -printf '%10s  %P\n' | LC_ALL=C sort -k2)

echo
echo "== Try it in the window"
echo "The stand-in stops now. To browse the same albums in the window, run"
echo "  ./corvina.sh window"
echo "It starts the stand-in again, opens Corvina from demo/app with the demo member's"
echo "address in the address field; press 获取相册."
