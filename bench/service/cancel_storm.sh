#!/usr/bin/env bash
# Resident memory of the program after storms of cancelled and unanswered
# GetVideoList calls over a library of 100,000 clips (the service
# benchmark's library), in the real window:
#   bash bench/service/cancel_storm.sh BUILD_DIR
# ROUNDS (200), UNANSWERED (40) and SETTLE_MS (40000) change the storms.
# Uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/service_bench"
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target service_bench
source "$here/../display.sh"
start_bench_work cancel-storm
start_display_unless_set
find_window_driver "$BUILD_DIR"

source "$here/../../tests/e2e/clips.sh"
write_settings "$work" ""
echo 'return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config" -name tessel.db | head -1)
[ -n "$db" ] || { echo "no library made under $work/config"; exit 1; }
rm -f "$db"
"$BENCH" "$work/tessel.db" "$(command -v sqlite3)" GetVideoList >/dev/null
cp "$work/tessel.db" "$db"

{
  echo "const ROUNDS = ${ROUNDS:-200}"
  echo "const UNANSWERED = ${UNANSWERED:-40}"
  echo "const SETTLE_MS = ${SETTLE_MS:-40000}"
  cat "$here/cancel_storm.js"
} >"$work/storm.js"
echo "load before: $(uptime)"
"$DRIVER" --config-home "$work/config" --timeout 600 "$work/storm.js"
echo "load after: $(uptime)"
