#!/usr/bin/env bash
# Runs every test: the C++ tests and window scenarios under CTest (inside a
# private Xvfb display with openbox as window manager), then the interface
# tests under Vitest. Ends with one line: "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
logs=$build/test-logs
mkdir -p "$logs"

# A display of our own, with a window manager so that fullscreen and focus
# behave as on a desktop.
display_number=$((100 + RANDOM % 400))
while [[ -e /tmp/.X11-unix/X$display_number || -e /tmp/.X$display_number-lock ]]; do
  display_number=$((display_number + 1))
done
export DISPLAY=:$display_number
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
xvfb_pid=$!
openbox_pid=""
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
openbox --sm-disable >"$logs/openbox.log" 2>&1 &
openbox_pid=$!
sleep 0.5

passed=0
failed=0

# Two tests at a time at most, whatever the machine: the window scenarios
# share this one display and a first start takes the server's default port.
# Fifteen at a time, on a machine of fifteen cores, met each other there.
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
echo "== C++ tests and window scenarios (CTest, $jobs at a time)"
ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$logs/ctest.log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/ctest.log" | tail -1)
if [[ -n $summary ]]; then
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
else
  echo "ctest printed no summary"
  failed=$((failed + 1))
fi

echo "== Interface tests (Vitest)"
(cd "$root/frontend" && npx vitest run --reporter=default --reporter=json \
  --outputFile.json="$logs/vitest.json") 2>&1 | tee "$logs/vitest.log"
if [[ -s $logs/vitest.json ]]; then
  read -r vp vf < <(node -e '
    const r = require(process.argv[1]);
    console.log(r.numPassedTests, r.numFailedTests + (r.success || r.numFailedTests ? 0 : 1));
  ' "$logs/vitest.json")
  passed=$((passed + vp))
  failed=$((failed + vf))
else
  echo "vitest wrote no report"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
