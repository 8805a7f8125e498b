#!/usr/bin/env bash
# Writes the seed corpus and replays it through every fuzz target built
# with the plain replaying main (the test suite's check that the targets
# build and hold their invariants on the seeds).
#   fuzz/replay_seeds.sh BIN_DIR SCRATCH_DIR TARGET...
set -euo pipefail
bin=$1 scratch=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
python3 "$here/seeds.py" "$scratch/seeds"
for t in "$@"; do
  echo "== fuzz_$t"
  TMPDIR=$scratch "$bin/fuzz_$t" "$scratch/seeds/$t"
done
