#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on the whole core) and runs each for SECONDS
# (default 60), starting from the seed corpus that fuzz/seeds.py writes from
# the stand-in's pages. The corpus grows in <build>/corpus/<target>; a
# finding is written to <build>/findings/ and makes the script fail.
# Targets run side by side, one per processor (CORVINA_FUZZ_JOBS to change).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 cookies
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${CORVINA_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(safefilename textops ini settings gettext cookies albumwalks photowalks picturetype retryafter)
fi

bash "$root/scripts/install-deps.sh" clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVINA_FUZZ=ON \
  -DCORVINA_BUILD_GUI=OFF -DCORVINA_BUILD_TESTS=OFF -DCORVINA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

seeds=$build/seeds
rm -rf "$seeds"
python3 "$root/fuzz/seeds.py" "$seeds"
mkdir -p "$build/findings"

# Inputs larger than the default 4096 bytes where the input is a whole file.
max_len() {
  case $1 in
    settings) echo 20000 ;;
    gettext | albumwalks | photowalks) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

# Scratch files on a memory file system when there is one: the settings and
# cookie targets save with fsync on every input.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Runs one target; its summary line goes to <build>/fuzz-<target>.result.
fuzz_one() {
  local t=$1 corpus=$build/corpus/$1 log=$build/fuzz-$1.log result runs
  mkdir -p "$corpus"
  if "$build/bin/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=60 \
    -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$corpus" "$seeds/$t" >"$log" 2>&1; then
    result=ok
  else
    result="FINDING (see $log)"
    grep -m 5 -E "ERROR|invariant broken|runtime error|SUMMARY" "$log" || true
  fi
  runs=$(grep -m 1 -oP 'stat::number_of_executed_units:\s*\K[0-9]+' "$log" || echo "?")
  printf '%-13s %10s runs  %s\n' "$t" "$runs" "$result" >"$build/fuzz-$t.result"
}

parallel=${CORVINA_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
for t in "${targets[@]}"; do
  rm -f "$build/fuzz-$t.result"
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  echo "== fuzz_$t for ${seconds}s"
  fuzz_one "$t" &
done
wait

echo
status=0
for t in "${targets[@]}"; do
  if [[ -f $build/fuzz-$t.result ]]; then cat "$build/fuzz-$t.result"; else echo "$t: no result"; fi
  grep -qs ' ok$' "$build/fuzz-$t.result" || status=1
done
exit $status
