#!/usr/bin/env bash
# Runs every benchmark: the text and album list micro-benchmarks, the HTTP
# client against curl, the download run against aria2c and curl, and the
# cover preview in the window against curl at 5 and 20 ms latency, then the
# everyday commands with a ledger of up to a million pictures. Each
# comparison runs both sides in the same run and prints their ratio, the
# bound (requests x latency / parallelism) and the peak memory.
#   scripts/bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
echo "== text layer";   "$build/bin/bench_text" --benchmark_min_time=0.2
echo "== album lists";  "$build/bin/bench_albums" --benchmark_min_time=0.2
echo "== HTTP client";  bash "$root/scripts/bench-http.sh" "$build"
echo "== download run"; bash "$root/scripts/bench-download.sh" "$build"
echo "== rate limit";   bash "$root/scripts/bench-ratelimit.sh" "$build"
if [[ -x $build/bin/bench_preview ]]; then
    for latency in 5 20; do
        echo "== cover preview, 15 at a time, $latency ms latency"
        QT_QPA_PLATFORM=offscreen "$build/bin/bench_preview" --threads 15 --latency "$latency" \
            2> >(grep -v -e "^This plugin" -e "^QStandardPaths" >&2)
    done
fi
# A heavy user's ledger: the everyday commands with 10 k, 100 k and 1 M
# recorded pictures (SIZES and REPEAT as the bench's own arguments).
echo "== ledger scale"
python3 "$root/bench/ledger-scale/bench_ledger_scale.py" "$build" "${LEDGER_SIZES:-10000,100000,1000000}" "${REPEAT:-3}"
