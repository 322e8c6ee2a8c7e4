# Sourced by the window benchmarks: with no $DISPLAY, starts a private Xvfb
# with openbox (as the tests do) and adds their process ids to the caller's
# pids array, which its cleanup kills.
start_display_unless_set() {
  [ -z "${DISPLAY:-}" ] || return 0
  local number=$((500 + RANDOM % 400))
  export DISPLAY=:$number
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  sleep 0.5
}
