#!/usr/bin/env bash
# A long run against a rate-limiting service: one album of 1,500 pictures of
# about 30 KB from the stand-in (member "bench1500"), every request delayed by
# LATENCY_MS, THREADS at a time, with the picture host limited to RPS requests
# per second (beyond that it answers 429 with "Retry-After: 1"):
#
#   1. Corvina's download run without a limit
#   2. the same run with the limit: wall time against the service's own
#      limit (pictures / RPS), and the refusals the run drew
#
#   scripts/bench-ratelimit.sh [build-dir]
#   LATENCY_MS=20 THREADS=15 RPS=200 scripts/bench-ratelimit.sh build
#
# Goal: the limited run within 1.2 x the service's limit, with refusals a
# small share of the requests, and every picture saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
latency=${LATENCY_MS:-20}
threads=${THREADS:-15}
rps=${RPS:-200}
pictures=1500 # the stand-in's bench1500 album
cli=$build/bin/corvina-cli

for tool in "$cli" curl python3; do
    command -v "$tool" >/dev/null || { echo "bench-ratelimit: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; rm -rf "$work"' EXIT

STANDIN_ERR=$work/standin.err standin_start --latency-ms "$latency"
port=$standin_port
address="http://photo.localhost:$port/bench1500"
control() { curl -s "http://127.0.0.1:$port/_standin/$1"; }

write_bench_app_folder "$work/app" "$threads" 0
write_bench_app_folder "$work/app-list" "$threads" 1

# Picture requests in the log and how many were refused.
count_requests() {
    control log | python3 -c '
import json, sys
entries = [e for e in map(json.loads, filter(str.strip, sys.stdin)) if e["host"].startswith("img")]
print(len(entries), sum(1 for e in entries if e.get("status") == 429))'
}

# run LABEL COMMAND...: prints "LABEL wall-seconds pictures-written requests refusals".
run() {
    local label=$1
    shift
    local out=$work/out-$label
    rm -rf "$out"
    mkdir -p "$out"
    control clear >/dev/null
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/$label.out" 2>&1 || true
    end=$(date +%s.%N)
    local files
    files=$(find "$out" -type f -name '*.jpg' | wc -l)
    echo "$label $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $files $(count_requests)"
}

# Warm-up: the stand-in builds and caches the album texts on first use.
"$cli" --app-folder "$work/app-list" download "$address" --save "$work/listed" --no >/dev/null 2>&1 || true
lst=$(find "$work/listed" -name '*.lst' | head -n 1)
[[ -n $lst && $(wc -l <"$lst") -eq $pictures ]] || { echo "list-only run wrote no list of $pictures addresses" >&2; exit 1; }

results=()
results+=("$(run unlimited "$cli" --app-folder "$work/app" download "$address" --save "$work/out-unlimited" --no)")
control "ratelimit?host=ph.localhost&rps=$rps" >/dev/null
results+=("$(run limited "$cli" --app-folder "$work/app" download "$address" --save "$work/out-limited" --no)")
control "ratelimit?host=ph.localhost&rps=0" >/dev/null

echo "$pictures pictures of 28-32 KiB, $threads at a time, ${latency} ms latency, picture host limited to $rps requests/s"
printf '%s\n' "${results[@]}" | awk -v n="$pictures" -v rps="$rps" -v lat="$latency" -v t="$threads" '
    { wall[$1] = $2; files[$1] = $3; requests[$1] = $4; refused[$1] = $5; order[NR] = $1 }
    END {
        limit = n / rps
        printf "%-15s %8s %7s %9s %9s %9s %10s\n", "run", "wall s", "files", "requests", "refusals", "refused %", "vs limit"
        for (i = 1; i <= NR; i++) {
            c = order[i]
            printf "%-15s %8.2f %7d %9d %9d %9.1f %10.2f\n", c, wall[c], files[c], requests[c], refused[c],
                requests[c] ? 100 * refused[c] / requests[c] : 0, wall[c] / limit
        }
        printf "service limit %d / %d = %.2f s, latency bound %.2f s\n", n, rps, limit, n * lat / 1000 / t
        printf "limited/limit %.2f (goal <= 1.20), refusals %.1f%% of the requests\n",
            wall["limited"] / limit, requests["limited"] ? 100 * refused["limited"] / requests["limited"] : 0
    }'
