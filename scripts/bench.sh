#!/usr/bin/env bash
# Builds and runs every benchmark in bench/; fails when one fails or reports an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
exec "$root/scripts/run-benchmarks.sh" "$build/bench"
