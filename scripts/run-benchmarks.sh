#!/usr/bin/env bash
# Runs every bench_* program in the folder it is given. Fails when there is
# none, when one exits with an error, or when one reports an error: Google
# Benchmark prints "ERROR OCCURRED" for a benchmark that gave up and still
# exits 0. It prints that only in its console format, so the programs run in
# it whatever format BENCHMARK_FORMAT asks for.
set -euo pipefail
dir=${1:?usage: run-benchmarks.sh FOLDER}
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
ran=0
for b in "$dir"/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  ran=$((ran + 1))
  echo "== $name"
  if ! BENCHMARK_FORMAT=console "$b" 2>&1 | tee "$output"; then
    echo "== $name failed"
    status=1
  elif grep -q "ERROR OCCURRED" "$output"; then
    echo "== $name reported an error"
    status=1
  fi
done
if [ "$ran" -eq 0 ]; then
  echo "== no benchmark in $dir"
  status=1
fi
exit $status
