#!/usr/bin/env bash
# The long-run soak test: the whole suite (governor-sim, torvex, the tool's monitor and a loop of
# reads and writes) with line faults switched on and off at random, a rogue client killed with
# what it holds and torvex killed and restarted; then checks for leaked message slots and
# connection records, memory growth, unverified writes and hangs, and prints a report. Everything
# runs in a private temporary folder. Exit status 0 when everything held.
#   scripts/soak.sh BUILD_DIR [MINUTES] [soak.py options: --tool auto|kelmora|standin --seed N]
set -euo pipefail

BUILD_DIR=$(cd "${1:?usage: soak.sh BUILD_DIR [MINUTES] [options]}" && pwd)
MINUTES=${2:-30}
shift $(( $# < 2 ? $# : 2 ))

for program in governor-sim torvex soak-tool soak-rogue soak-leftovers; do
  [ -x "$BUILD_DIR/bin/$program" ] || { echo "soak: $BUILD_DIR/bin/$program is missing; build first" >&2; exit 1; }
done
exec /usr/bin/python3 "$(dirname "$0")/../tests/soak/soak.py" --bin "$BUILD_DIR/bin" --minutes "$MINUTES" "$@"
