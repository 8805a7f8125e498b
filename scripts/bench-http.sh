#!/usr/bin/env bash
# Compares Corvina's HTTP client with curl's own parallel mode on the same
# addresses: N small bodies from the stand-in service, T at a time.
#
#   scripts/bench-http.sh [build-dir]
#   COUNT=2000 THREADS=15 SIZE=2048 LATENCY_MS=0 scripts/bench-http.sh build
#
# Builds the driver (CORVINA_BUILD_BENCH=ON) when it is missing, starts the
# stand-in on a free port, runs both clients once and prints requests per
# second, CPU milliseconds per request (user + system) and Corvina/curl ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${COUNT:-2000}
threads=${THREADS:-15}
size=${SIZE:-2048}
latency=${LATENCY_MS:-0}
driver=$build/bin/http_fetch_driver

if [[ ! -x $driver ]]; then
    cmake -S "$root" -B "$build" -DCORVINA_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" -j2 --target http_fetch_driver >/dev/null
fi

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; rm -rf "$work"' EXIT

STANDIN_ERR=$work/standin.err standin_start
port=$standin_port

# The same addresses for both clients; distinct queries so nothing is cached.
for i in $(seq 1 "$count"); do
    echo "http://bench.localhost:$port/fx/body?size=$size&_latency=$latency&n=$i"
done >"$work/urls.txt"
sed 's/.*/url = "&"\noutput = "\/dev\/null"/' "$work/urls.txt" >"$work/curl.cfg"

# Warm-up: the first requests pay for the stand-in's imports and threads.
"$driver" --urls <(head -n 20 "$work/urls.txt") --threads 2 >/dev/null

control() { curl -s "http://control.localhost:$port/_standin/$1"; }

# Connections a run opened: the stand-in logs the client port of each request.
connections() {
    control log | python3 -c 'import json, sys; print(len({json.loads(l)["client_port"] for l in sys.stdin if l.strip()}))'
}

measure() { # label command... -> "label wall user sys connections"
    local label=$1
    shift
    control clear >/dev/null
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >"$work/$label.out" 2>&1 ||
        { echo "$label failed:" >&2; tail -5 "$work/$label.out" >&2; exit 1; }
    echo "$label $(cat "$work/time.txt") $(connections)"
}

corvina=$(measure corvina "$driver" --urls "$work/urls.txt" --threads "$threads")
curlrun=$(measure curl curl -s -S --fail-early --parallel --parallel-max "$threads" -K "$work/curl.cfg")

echo "$count requests of $size bytes, $threads at a time, latency ${latency} ms per request"
grep requests "$work/corvina.out" | sed 's/^/corvina driver: /'
printf '%s\n%s\n' "$corvina" "$curlrun" | awk -v n="$count" '
    { wall[$1] = $2; cpu[$1] = $3 + $4; conns[$1] = $5 }
    END {
        printf "%-8s %12s %14s %12s\n", "client", "requests/s", "CPU ms/request", "connections"
        for (c in wall) printf "%-8s %12.0f %14.3f %12d\n", c, n / wall[c], 1000 * cpu[c] / n, conns[c]
        printf "ratio corvina/curl: throughput %.2f, CPU per request %.2f\n",
            wall["curl"] / wall["corvina"], cpu["corvina"] / cpu["curl"]
    }'
