#!/usr/bin/env bash
# Runs every benchmark program of a build and prints their tables, then one table of every ratio
# they measured (the counters ending in "_ratio": our paths against libmodbus).
set -euo pipefail
build_dir="${1:?usage: bench.sh BUILD_DIR}"
export QT_QPA_PLATFORM=offscreen
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
found=0
for bench in "$build_dir"/bin/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  name="$(basename "$bench")"
  echo "== $name"
  "$bench" --benchmark_counters_tabular=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json
done
[ "$found" -eq 1 ] || { echo "no benchmarks built in $build_dir/bin" >&2; exit 1; }
/usr/bin/python3 "$(dirname "$0")/bench_ratios.py" "$results"/*.json
