#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on the whole core) and runs each for SECONDS
# (default 60), starting from the seed corpus that fuzz/seeds.py writes from
# the stand-in's pages. The corpus grows in <build>/corpus/<target>; a
# finding is written to <build>/findings/ and makes the script fail.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 cookies
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${CORVINA_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(safefilename textops ini settings gettext cookies albumwalks photowalks picturetype)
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
status=0
summary=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  log=$build/fuzz-$t.log
  echo "== fuzz_$t for ${seconds}s"
  if "$build/bin/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=60 \
    -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$corpus" "$seeds/$t" >"$log" 2>&1; then
    result=ok
  else
    result="FINDING (see $log)"
    status=1
    grep -m 5 -E "ERROR|invariant broken|runtime error|SUMMARY" "$log" || true
  fi
  runs=$(grep -m 1 -oP 'stat::number_of_executed_units:\s*\K[0-9]+' "$log" || echo "?")
  summary+=("$(printf '%-13s %10s runs  %s' "$t" "$runs" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status
