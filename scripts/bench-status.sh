#!/usr/bin/env bash
# The album ledger with a member of 10,000 albums (the stand-in's "big"):
# a ledger that records every album as downloaded (20,000 pictures, each
# file there) is written directly, then
#
#   1. corvina-cli list ADDRESS            the album list alone
#   2. corvina-cli status ADDRESS --save   the same list, one ledger query
#                                          and a look at all 20,000 files
#   3. the same status with an empty ledger
#
# Prints the wall time of each (the fastest of REPEAT runs).
#
#   scripts/bench-status.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
repeat=${REPEAT:-3}
cli=$build/bin/corvina-cli

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; rm -rf "$work"' EXIT
STANDIN_ERR=$work/standin.err standin_start
address="http://photo.localhost:$standin_port/big"

app=$work/app
mkdir -p "$app" "$work/save"
write_service_ini "$app"

# The schema is the program's own: let it create an empty ledger first.
"$cli" --app-folder "$app" list "http://photo.localhost:$standin_port/empty" >/dev/null 2>&1 || true

python3 - "$app/ledger.sqlite" "$work/save" <<'PY'
import os, sqlite3, sys, time
ledger, save = sys.argv[1], sys.argv[2]
first, albums = 300000000, 10000
db = sqlite3.connect(ledger)
now = int(time.time())
with db:
    for i in range(albums):
        aid = first + i
        count = (aid - first) % 5
        title = "大相册%05d" % i
        cur = db.execute("INSERT INTO albums(site, owner, album, title, listed, updated) VALUES(2, 'big', ?, ?, ?, ?)",
                         (str(aid), title, count, now))
        folder = os.path.join(save, "big", title)
        os.makedirs(folder, exist_ok=True)
        for n in range(count):
            name = "图%d.jpg" % n
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"x" * 10)
            db.execute("INSERT INTO pictures(album, address, root, file, size, state, reason, updated) "
                       "VALUES(?, ?, ?, ?, 10, 1, '', ?)",
                       (cur.lastrowid, "http://img9.ph.localhost/photo/big/%d/%d.jpg" % (aid, n), save + "/",
                        "big/%s/%s" % (title, name), now))
PY

best() { # best wall seconds of REPEAT runs of the command
    local best= start t
    for _ in $(seq "$repeat"); do
        start=$EPOCHREALTIME
        "$@" >"$work/out" 2>"$work/err"
        t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
        if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

list=$(best "$cli" --app-folder "$app" list "$address")
status=$(best "$cli" --app-folder "$app" status "$address" --save "$work/save")
complete=$(grep -c $'\tcomplete$' "$work/out" || true)
rm -f "$app/ledger.sqlite"*
empty=$(best "$cli" --app-folder "$app" status "$address")
printf 'list, 10,000 albums:                      %6.3f s\n' "$list"
printf 'status, 10,000 albums, 20,000 files:      %6.3f s  (%s albums complete)\n' "$status" "$complete"
printf 'status, empty ledger:                     %6.3f s\n' "$empty"
printf 'the ledger part of status:                %6.3f s\n' "$(awk -v a="$status" -v b="$list" 'BEGIN { print a - b }')"
