#!/usr/bin/env bash
# The whole suite against a simulated governor: governor-sim (current model) on a private virtual
# COM1, and kelmora, which brings up torvex through its link control, identifies the governor,
# reads all its parameters into the grids and shows the status view live.
#   With a display: the window stays open until you close it.
#   Without one: it runs under Xvfb, waits until Read All has finished, saves a screenshot and
#   ends, printing where the picture is.
# Afterwards torvex and the simulator are stopped. Everything lives under BUILD_DIR/demo.
#   scripts/demo.sh BUILD_DIR
set -euo pipefail

BUILD_DIR=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
BIN="$BUILD_DIR/bin"
DEMO_DIR="$BUILD_DIR/demo"
SCREENSHOT="$DEMO_DIR/kelmora.png"
PORT=1

export KELMORA_RUNTIME_DIR="$DEMO_DIR/runtime"
export KELMORA_COM_DIR="$DEMO_DIR/com"
export TORVEX_CONFIG_DIR="$DEMO_DIR/config"
TORVEX_PROGRAM="$BIN/torvex"
# shellcheck source=torvex_process.sh
source "$(dirname "$0")/torvex_process.sh"

# kelmora in a private current directory (its "CommPort.txt"); torvex is stopped after it.
run_tool() {
  mkdir -p "$DEMO_DIR/work"
  local status=0
  (cd "$DEMO_DIR/work" && exec "$BIN/kelmora" --show-status "$@") || status=$?
  stop_torvex
  return "$status"
}

# Under Xvfb (started by the outer run of this script): the tool with its screenshot.
if [ "${DEMO_UNDER_XVFB:-}" = 1 ]; then
  run_tool --screenshot "$SCREENSHOT"
  exit
fi

for program in governor-sim torvex kelmora; do
  [ -x "$BIN/$program" ] || { echo "demo: $BIN/$program is missing; build first" >&2; exit 1; }
done
[ -f "$BIN/KELMORA_CONFIG_ver2.mdb" ] || { echo "demo: the configuration database is missing; build first" >&2; exit 1; }
mkdir -p "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR" "$TORVEX_CONFIG_DIR"
chmod 700 "$DEMO_DIR" "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR"
stop_torvex  # one left over from an interrupted demo

# The simulator runs as a coprocess: its answers come on SIM[0]; closing SIM[1] (the end of its
# input) stops it.
coproc SIM { exec "$BIN/governor-sim" --model current --port "$PORT"; }
SIMULATOR_PID=$SIM_PID
SIM_IN=${SIM[1]}
SIM_OUT=${SIM[0]}

stop_all() {
  stop_torvex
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
trap stop_all EXIT
trap "exit 130" INT TERM

if ! read -r -t 10 -u "$SIM_OUT" ready || [[ $ready != ready* ]]; then
  echo "demo: the simulator did not start" >&2
  exit 1
fi
echo "== simulated governor serving: ${ready#ready }"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== kelmora is running; close its window to end the demo"
  run_tool
  echo "== done"
else
  command -v xvfb-run >/dev/null || { echo "demo: no display and no xvfb-run" >&2; exit 1; }
  echo "== no display: kelmora runs under Xvfb until Read All has finished"
  rm -f "$SCREENSHOT"
  DEMO_UNDER_XVFB=1 xvfb-run -a "$0" "$BUILD_DIR"
  [ -s "$SCREENSHOT" ] || { echo "demo: no screenshot was taken" >&2; exit 1; }
  echo "== screenshot of the main window after Read All: $SCREENSHOT"
fi
