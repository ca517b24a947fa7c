#!/usr/bin/env bash
# Installs what is needed, builds, and starts korvane on the simulated hardware.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${KORVANE_BUILD_DIR:-$root/build}/bin/korvane" "$@"
