# Finding and stopping the torvex that serves this shell's KELMORA_RUNTIME_DIR. Sourced by the
# scripts that start the suite; TORVEX_PROGRAM names the torvex program they run.

# That torvex's process id, if it runs.
torvex_pid() {
  local torvex proc
  torvex=$(readlink -f "$TORVEX_PROGRAM")
  for proc in /proc/[0-9]*; do
    [ "$(readlink -f "$proc/exe" 2>/dev/null)" = "$torvex" ] || continue
    if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "KELMORA_RUNTIME_DIR=$KELMORA_RUNTIME_DIR"; then
      echo "${proc#/proc/}"
      return 0
    fi
  done
  return 1
}

# Asks that torvex to close (it saves its settings as it does) and waits for it; killed after 5 s.
stop_torvex() {
  local pid
  pid=$(torvex_pid) || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}
