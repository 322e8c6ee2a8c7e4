# Sourced by the window benchmarks.

# Makes the benchmark's scratch folder as $work and an empty pids array;
# when the script ends, every process in pids is killed and the folder goes.
#   start_bench_work NAME
start_bench_work() {
  work=$(mktemp -d "/tmp/tessel-$1-bench-XXXXXX")
  pids=()
  trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT
}

# The window test driver of the build as $DRIVER, built first if missing.
#   find_window_driver BUILD_DIR
find_window_driver() {
  DRIVER=$(find "$1" -name tessel-e2e -type f -perm -u+x | head -1)
  [ -n "$DRIVER" ] || { cmake --build "$1" --target tessel-e2e; DRIVER=$(find "$1" -name tessel-e2e -type f | head -1); }
}

# With no $DISPLAY, starts a private Xvfb with openbox (as the tests do) and
# adds their process ids to the caller's pids array.
start_display_unless_set() {
  [ -z "${DISPLAY:-}" ] || return 0
  local number=$((500 + RANDOM % 400))
  export DISPLAY=:$number
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  sleep 0.5
}
