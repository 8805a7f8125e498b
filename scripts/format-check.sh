#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what .clang-format makes of
# it, and names the files. To mend: clang-format -i FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || bash "$root/scripts/install-deps.sh" clang-format
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: every C++ file as .clang-format makes it ($(clang-format --version | head -1))"
