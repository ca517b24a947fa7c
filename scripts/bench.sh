#!/usr/bin/env bash
# Builds every benchmark in bench/ in Release, in build-bench/ (so build/ keeps
# its own build type for run.sh and test.sh), and runs them; fails when one
# fails or reports an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
"$root/scripts/install-deps.sh"
KORVANE_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
exec "$root/scripts/run-benchmarks.sh" "$build/bench"
