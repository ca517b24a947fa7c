#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
# A ThreadSanitizer build (-DKORVANE_SANITIZE=thread) runs with scripts/tsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$@"
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
# The leak check's runtime (GCC 12) misreads glibc's dynamic TLS blocks of a
# library loaded at run time (the simulation) now and then and crashes at
# exit ("Tracer caught signal 11"); it leaves them unscanned instead.
export ASAN_OPTIONS="intercept_tls_get_addr=0 ${ASAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
