#!/usr/bin/env bash
# Runs the main job on the embedded default: the stand-in service with the demo member.
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Corvina built: $build/bin/corvina and $build/bin/corvina-cli"
"$build/bin/corvina-cli" --help || true
