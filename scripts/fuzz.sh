#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each for a while.
#   scripts/fuzz.sh [seconds] [target...]     (default 60 seconds, every target)
# FUZZ_PARALLEL=n runs n targets at once (default 1), each under nice -n 5.
# Each target grows its own corpus in build-fuzz/corpus/<name> (seeded from tests/fuzz/corpus,
# which stays untouched) and also reads tests/fuzz/regressions/<name>. Findings (crash, leak,
# timeout, out-of-memory inputs) land in build-fuzz/findings/<name>/; the exit status is 1 when
# there is any.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-fuzz"
FUZZ_SRC="$ROOT/tests/fuzz"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
case "$seconds" in ''|*[!0-9]*) echo "seconds must be a whole number: $seconds" >&2; exit 2 ;; esac
parallel="${FUZZ_PARALLEL:-1}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$FUZZ_SRC"/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

log() { printf '== %s\n' "$*" >&2; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
log "configuring $BUILD with clang"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSUITE_FUZZ=ON -DSUITE_BENCH=OFF "${launcher[@]}" >/dev/null
log "building ${targets[*]}"
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

export QT_QPA_PLATFORM=offscreen
# The targets write their files into a private folder under $TMPDIR; on a disk every save's
# fsync costs milliseconds, in memory nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
mkdir -p "$BUILD/logs"

# Runs one target; its log is build-fuzz/logs/<name>.log, its wall time build-fuzz/logs/<name>.time.
run_target() {
  local name=$1
  local corpus="$BUILD/corpus/$name" findings="$BUILD/findings/$name"
  rm -rf "$findings"  # what an earlier run found stays in its log; this run reports its own
  mkdir -p "$corpus" "$findings"
  cp -n "$FUZZ_SRC/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  local args=(-max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$findings/")
  [ -f "$FUZZ_SRC/$name.dict" ] && args+=(-dict="$FUZZ_SRC/$name.dict")
  local dirs=("$corpus")
  [ -d "$FUZZ_SRC/regressions/$name" ] && dirs+=("$FUZZ_SRC/regressions/$name")
  local start=$SECONDS status=0
  nice -n 5 "$BUILD/bin/${name}_fuzz" "${args[@]}" "${dirs[@]}" >"$BUILD/logs/$name.log" 2>&1 || status=$?
  echo "$((SECONDS - start)) $status" >"$BUILD/logs/$name.time"
}

log "fuzzing ${#targets[@]} targets for $seconds s each, $parallel at a time"
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait

# The figures of one run: executions and exec/s from the final stats, cov and ft from the last
# status line, the corpus size on disk, the wall time, and any finding.
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
found=0
printf '%-16s %12s %8s %6s %6s %7s %5s  %s\n' target executions exec/s cov ft corpus secs finding
for name in "${targets[@]}"; do
  logfile="$BUILD/logs/$name.log"
  read -r secs status <"$BUILD/logs/$name.time"
  last=$(grep -E '^#[0-9]+' "$logfile" | grep 'cov:' | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(find "$BUILD/corpus/$name" -type f | wc -l)
  artifacts=$(find "$BUILD/findings/$name" -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  finding="-"
  if [ -n "$artifacts" ]; then
    finding=$(tr '\n' ' ' <<<"$artifacts")
  elif [ "$status" -ne 0 ]; then
    finding="exit status $status, see $logfile"
  fi
  [ "$finding" = "-" ] || found=1
  printf '%-16s %12s %8s %6s %6s %7s %5s  %s\n' "$name" "$(stat number_of_executed_units "$logfile")" \
    "$(stat average_exec_per_sec "$logfile")" "${cov:-?}" "${ft:-?}" "$corpus" "$secs" "$finding"
done
exit "$found"
