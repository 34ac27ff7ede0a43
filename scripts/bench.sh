#!/usr/bin/env bash
# Runs every benchmark program of a build and prints their tables.
set -euo pipefail
build_dir="${1:?usage: bench.sh BUILD_DIR}"
export QT_QPA_PLATFORM=offscreen
found=0
for bench in "$build_dir"/bin/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  echo "== $(basename "$bench")"
  "$bench" --benchmark_counters_tabular=true
done
[ "$found" -eq 1 ] || { echo "no benchmarks built in $build_dir/bin" >&2; exit 1; }
