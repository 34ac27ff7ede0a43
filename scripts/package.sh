#!/usr/bin/env bash
# The Debian packages of the suite, made with CPack from an existing build folder: kelmora and
# libbrennix-dev (the library's header, link, pkg-config file, manual page and examples).
#   scripts/package.sh BUILD_DIR           configure for /usr, build, and write BUILD_DIR/package/*.deb
#   scripts/package.sh BUILD_DIR --check   and then prove them: install both with apt-get, serve a
#                                          simulated governor from the installed programs, read it
#                                          with brennix-poll and with kelmora (identify, read: the
#                                          installed torvex and data files), build the installed
#                                          examples with pkg-config and run them against the
#                                          simulator and a Modbus TCP server, and purge both
# The check needs root (or sudo) and must not find the package installed already.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:?usage: package.sh BUILD_DIR [--check]}" && pwd)
shift
CHECK=0
for arg in "$@"; do
  case "$arg" in
    --check) CHECK=1 ;;
    *) echo "package: unknown option: $arg" >&2; exit 2 ;;
  esac
done

PACKAGE=kelmora
DEV_PACKAGE=libbrennix-dev
log() { printf '== %s\n' "$*" >&2; }
fail() { printf 'package: %s\n' "$*" >&2; exit 1; }

# --- the package ------------------------------------------------------------------------------

log "configuring $BUILD_DIR for /usr"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
log "building"
cmake --build "$BUILD_DIR" -j "$(nproc)"
log "packing"
rm -f "$BUILD_DIR"/package/*.deb
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB >/dev/null
DEBS=("$BUILD_DIR"/package/"$PACKAGE"_*.deb)
[ -f "${DEBS[0]}" ] || fail "cpack wrote no .deb into $BUILD_DIR/package"
DEB=${DEBS[0]}
DEV_DEBS=("$BUILD_DIR"/package/"$DEV_PACKAGE"_*.deb)
[ -f "${DEV_DEBS[0]}" ] || fail "cpack wrote no $DEV_PACKAGE .deb into $BUILD_DIR/package"
DEV_DEB=${DEV_DEBS[0]}
for deb in "$DEB" "$DEV_DEB"; do
  log "package: $deb"
  dpkg-deb --field "$deb" Package Version Architecture Depends >&2
done

[ "$CHECK" = 1 ] || exit 0

# --- the check ----------------------------------------------------------------------------------

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
for installed in "$PACKAGE" "$DEV_PACKAGE"; do
  if dpkg-query -W -f='${Status}' "$installed" 2>/dev/null | grep -q "ok installed"; then
    fail "$installed is installed already; remove it first (apt-get purge $installed)"
  fi
done

# Everything the installed programs write goes into a private folder: a home of their own (torvex
# must put its settings there, not beside itself in /usr/bin), the runtime folder and the COM ports.
WORK=$(mktemp -d /tmp/kelmora-package-check.XXXXXX)
chmod 700 "$WORK"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config"
export KELMORA_RUNTIME_DIR="$WORK/runtime"
export KELMORA_COM_DIR="$WORK/com"
export XDG_RUNTIME_DIR="$WORK/xdg-runtime"
export QT_QPA_PLATFORM=offscreen  # torvex is a window program; the check needs no display
unset TORVEX_CONFIG_DIR
mkdir -p "$HOME" "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR" "$XDG_RUNTIME_DIR"
chmod 700 "$KELMORA_RUNTIME_DIR" "$KELMORA_COM_DIR" "$XDG_RUNTIME_DIR"
# No step of the check may hang: each program gets this many seconds.
STEP_SECONDS=120
TORVEX_PROGRAM=/usr/bin/torvex
# shellcheck source=torvex_process.sh
source "$ROOT/scripts/torvex_process.sh"

INSTALLED=0
SIMULATOR_PID=""
TCP_SERVER_PID=""

stop_simulator() {
  [ -n "$SIMULATOR_PID" ] || return 0
  exec {SIM_IN}>&-
  for _ in $(seq 50); do
    kill -0 "$SIMULATOR_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$SIMULATOR_PID" 2>/dev/null || true
  wait "$SIMULATOR_PID" 2>/dev/null || true
  SIMULATOR_PID=""
}

stop_tcp_server() {
  [ -n "$TCP_SERVER_PID" ] || return 0
  kill "$TCP_SERVER_PID" 2>/dev/null || true
  wait "$TCP_SERVER_PID" 2>/dev/null || true
  TCP_SERVER_PID=""
}

cleanup() {
  stop_torvex
  stop_simulator
  stop_tcp_server
  if [ "$INSTALLED" = 1 ]; then
    $SUDO apt-get purge -y -qq "$PACKAGE" "$DEV_PACKAGE" >/dev/null 2>&1 || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap "exit 130" INT TERM

log "installing $DEB and $DEV_DEB with apt-get"
INSTALLED=1
$SUDO apt-get install -y -qq --no-install-recommends "$DEB" "$DEV_DEB" >/dev/null
for program in kelmora torvex brennix-poll governor-sim modem-sim; do
  [ -x "/usr/bin/$program" ] || fail "/usr/bin/$program was not installed"
done
MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
[ -e "/usr/lib/$MULTIARCH/libbrennix.so.1" ] || fail "libbrennix.so.1 is not in /usr/lib/$MULTIARCH"
for data in KELMORA_CONFIG_ver2.mdb KELMORA_HELP.chm TLV-763000000.chm; do
  [ -f "/usr/share/kelmora/$data" ] || fail "/usr/share/kelmora/$data was not installed"
done
for entry in kelmora torvex; do
  [ -f "/usr/share/applications/$entry.desktop" ] || fail "$entry.desktop was not installed"
  [ -f "/usr/share/icons/hicolor/scalable/apps/$entry.svg" ] || fail "$entry.svg was not installed"
done
EXAMPLES=/usr/share/doc/$DEV_PACKAGE/examples
for dev_file in /usr/include/brennix/brennix.h "/usr/lib/$MULTIARCH/pkgconfig/brennix.pc" \
    /usr/share/man/man3/brennix.3.gz "$EXAMPLES/read_registers.c" "$EXAMPLES/poll_tcp.c"; do
  [ -f "$dev_file" ] || fail "$dev_file was not installed"
done
[ "$(readlink "/usr/lib/$MULTIARCH/libbrennix.so")" = libbrennix.so.1 ] ||
  fail "/usr/lib/$MULTIARCH/libbrennix.so is not the link to libbrennix.so.1"
if ldd /usr/bin/torvex /usr/bin/brennix-poll | grep -q "not found"; then
  ldd /usr/bin/torvex /usr/bin/brennix-poll >&2
  fail "an installed program does not find its libraries"
fi

log "simulated governor on a private COM1"
coproc SIM { exec /usr/bin/governor-sim --model current --port 1; }
SIMULATOR_PID=$SIM_PID
SIM_IN=${SIM[1]}
if ! read -r -t 10 -u "${SIM[0]}" ready || [[ $ready != ready* ]]; then
  fail "the installed simulator did not start"
fi
log "serving: ${ready#ready }"

log "brennix-poll reads the identification block"
# The "current" governor (model 8400, hardware 12, software 23) has its model number at 40901.
poll_output=$(timeout "$STEP_SECONDS" /usr/bin/brennix-poll --port 1 --framing rtu --read 40901 3)
echo "$poll_output" >&2
grep -qx "40901 8400" <<<"$poll_output" || fail "brennix-poll did not read the governor's model"

# The examples as an integrator builds them: the installed sources, the header and the library
# found through pkg-config alone.
log "building the installed examples with pkg-config --cflags --libs brennix"
read -r -a BRENNIX_FLAGS <<<"$(pkg-config --cflags --libs brennix)"
log "pkg-config: ${BRENNIX_FLAGS[*]}"
for example in read_registers poll_tcp; do
  cc -std=c99 -Wall -Werror "$EXAMPLES/$example.c" "${BRENNIX_FLAGS[@]}" -o "$WORK/$example" ||
    fail "the example $example.c does not build against the installed $DEV_PACKAGE"
done

log "read_registers reads the identification block"
example_output=$(timeout "$STEP_SECONDS" "$WORK/read_registers" 1 901 3)
echo "$example_output" >&2
grep -qx "901 8400" <<<"$example_output" || fail "read_registers did not read the governor's model"

# kelmora starts /usr/bin/torvex, which opens COM1; the identification and the read need the
# configuration database from /usr/share/kelmora.
log "kelmora identify"
identity=$(cd "$WORK" && timeout "$STEP_SECONDS" /usr/bin/kelmora identify --port COM1) ||
  fail "kelmora identify failed"
echo "$identity" >&2
grep -qx "Key: 840001223" <<<"$identity" || fail "kelmora identify did not name the governor 840001223"
[ -n "$(torvex_pid)" ] || fail "kelmora did not start /usr/bin/torvex"

log "kelmora read"
(cd "$WORK" && timeout "$STEP_SECONDS" /usr/bin/kelmora read --port COM1 "$WORK/setup.txt") ||
  fail "kelmora read failed"
mapfile -t lines < <(tr -d '\r' <"$WORK/setup.txt")
printf '%s\n' "${lines[@]:0:6}" >&2
[ "${lines[*]:0:3}" = "8400 12 23" ] || fail "the setup data file does not name governor 8400-12 version 23"
[ "${#lines[@]}" -eq $((6 + lines[4])) ] || fail "the setup data file does not hold ${lines[4]} parameter values"
log "${#lines[@]} lines: six identification lines and ${lines[4]} parameter values"

stop_torvex
stop_simulator

[ -z "$(torvex_pid)" ] || fail "torvex is still running"
[ ! -e /usr/bin/torvex1.cfg ] || fail "torvex wrote its settings into /usr/bin"
[ -f "$XDG_CONFIG_HOME/kelmora/torvex1.cfg" ] || fail "torvex kept no settings in $XDG_CONFIG_HOME/kelmora"

# The simulator has gone: one helper process at a time.
log "poll_tcp polls a Modbus TCP server (pymodbus)"
# Its log (a client that goes away is logged as an error) is shown only when it does not start.
coproc TCP { exec /usr/bin/python3 "$ROOT/tests/tcp/pymodbus_tcp_server.py" 2>"$WORK/tcp_server.log"; }
TCP_SERVER_PID=$TCP_PID
if ! read -r -t 60 -u "${TCP[0]}" tcp_ready || [[ $tcp_ready != "ready "* ]]; then
  cat "$WORK/tcp_server.log" >&2
  fail "the Modbus TCP server did not start (python3-pymodbus installed?)"
fi
example_output=$(timeout "$STEP_SECONDS" "$WORK/poll_tcp" 127.0.0.1 "${tcp_ready#ready }" 1 3 2)
echo "$example_output" >&2
[ "$example_output" = $'round 1: 1000 1001 1002\nround 2: 1000 1001 1002' ] ||
  fail "poll_tcp did not read the TCP server's registers"
stop_tcp_server

log "purging the packages"
$SUDO apt-get purge -y -qq "$PACKAGE" "$DEV_PACKAGE" >/dev/null
INSTALLED=0
for path in /usr/bin/kelmora /usr/bin/torvex /usr/share/kelmora "/usr/lib/$MULTIARCH/libbrennix.so.1" \
    "/usr/lib/$MULTIARCH/libbrennix.so" /usr/include/brennix "/usr/share/doc/$DEV_PACKAGE"; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
log "package check passed"
