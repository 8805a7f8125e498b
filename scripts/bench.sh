#!/usr/bin/env bash
# Runs every benchmark: the text and album list micro-benchmarks, the HTTP
# client against curl, and the download run against aria2c and curl.
#   scripts/bench.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bench.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
echo "== text layer";   "$build/bin/bench_text" --benchmark_min_time=0.2
echo "== album lists";  "$build/bin/bench_albums" --benchmark_min_time=0.2
echo "== HTTP client";  bash "$root/scripts/bench-http.sh" "$build"
echo "== download run"; bash "$root/scripts/bench-download.sh" "$build"
