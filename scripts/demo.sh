#!/usr/bin/env bash
# Demo against a simulated governor: starts governor-sim (current model) on a virtual COM1 in a
# private folder under BUILD_DIR/demo, reads its identification, the setup parameters and their
# limits with brennix-poll, prints them, and stops the simulator again.
#   scripts/demo.sh BUILD_DIR
set -euo pipefail

BUILD_DIR=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
BIN="$BUILD_DIR/bin"
DEMO_DIR="$BUILD_DIR/demo"
PORT=1

export KELMORA_RUNTIME_DIR="$DEMO_DIR/runtime"
export KELMORA_COM_DIR="$DEMO_DIR/com"
mkdir -p "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR"
chmod 700 "$DEMO_DIR" "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR"

for program in governor-sim brennix-poll; do
  [ -x "$BIN/$program" ] || { echo "demo: $BIN/$program is missing; build first" >&2; exit 1; }
done

# The simulator runs as a coprocess: its answers come on SIM[0]; closing SIM[1] (end of its
# input) stops it.
coproc SIM { exec "$BIN/governor-sim" --model current --port "$PORT"; }
SIMULATOR_PID=$SIM_PID
SIM_IN=${SIM[1]}
SIM_OUT=${SIM[0]}

stop_simulator() {
  exec {SIM_IN}>&-
  for _ in $(seq 50); do
    kill -0 "$SIMULATOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$SIMULATOR_PID" 2>/dev/null; then
    kill "$SIMULATOR_PID" 2>/dev/null || true
  fi
  wait "$SIMULATOR_PID" 2>/dev/null || true
}
trap stop_simulator EXIT
trap "exit 130" INT TERM

if ! read -r -t 10 -u "$SIM_OUT" ready || [[ $ready != ready* ]]; then
  echo "demo: the simulator did not start" >&2
  exit 1
fi
echo "== simulated governor serving: ${ready#ready }"

# poll NAME REGISTER COUNT: reads COUNT registers into the array NAME (values only).
poll() {
  local -n into=$1
  local output
  if ! output=$("$BIN/brennix-poll" --port "$PORT" --read "$2" "$3"); then
    echo "demo: reading $2 failed: ${output##*$'\n'}" >&2
    exit 1
  fi
  into=()
  while read -r reg value _; do
    if [[ $reg =~ ^[0-9]{5}$ ]]; then into+=("$value"); fi
  done <<<"$output"
}

poll ident 40901 5
poll hardware 40906 2
model=${ident[0]} software=${ident[1]} monitored=${ident[2]} setup=${ident[3]} menu=${ident[4]}
config=${hardware[0]} hw=${hardware[1]}
printf '== identification\n'
printf '   model %s, hardware %s, software %s (governor key %04d%03d%02d)\n' \
  "$model" "$hw" "$software" "$model" "$hw" "$software"
printf '   %s setup parameters, %s monitored values, %s menu parameters, %s configuration parameters\n' \
  "$setup" "$monitored" "$menu" "$config"

poll values 40001 "$setup"
poll defaults 40301 "$setup"
poll minimums 40401 "$setup"
poll maximums 40501 "$setup"
printf '== setup parameters\n'
printf '   %9s %8s %8s %8s %8s\n' Parameter Value Default Minimum Maximum
for ((p = 0; p < setup; p++)); do
  printf '   %9d %8s %8s %8s %8s\n' $((p + 1)) "${values[p]}" "${defaults[p]}" "${minimums[p]}" \
    "${maximums[p]}"
done
printf '== done; stopping the simulator\n'
