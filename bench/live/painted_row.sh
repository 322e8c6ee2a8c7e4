#!/usr/bin/env bash
# A clip copied into a watched folder of 100,000 clips in 2,000 folders, in
# the real window: from the copy's close to its row painted in the open
# playlist panel (scrolled to the end, where a newly added clip lands),
# five times. Told against its 2,000 ms target with the load average;
# bench/live/run.sh gives the same copy's close-to-library-row time.
#   bash bench/live/painted_row.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
BUILD_DIR=$(realpath "${1:-build}")

source "$here/../display.sh"
start_bench_work painted-row
find_window_driver "$BUILD_DIR"
start_display_unless_set

source "$root/tests/e2e/clips.sh"
# 100,000 small files (4 KiB of their own bytes each), 50 per folder, as
# bench/live/run.sh makes them; the copies land in a folder of their own.
python3 - "$work/clips" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(100000):
    path = os.path.join(root, f"d{i // 5000:03d}/e{(i // 50) % 100}/clip{i:06d}.mp4")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(i.to_bytes(4, "big") * 1024)
PY
mkdir -p "$work/clips/zz"
head -c 4096 /dev/urandom >"$work/source.mp4"
echo 100000 >"$work/count"
write_settings "$work" "$work/clips" en

echo "command: bash bench/live/painted_row.sh $BUILD_DIR"
echo "load before: $(uptime)"
TESSEL_BENCH_CLIPS=$work/count TESSEL_BENCH_SOURCE=$work/source.mp4 \
  "$DRIVER" --config-home "$work/config" --timeout 900 "$here/painted_row.js" | tail -n 1 >"$work/result.json"
echo "load after:  $(uptime)"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const sorted = [...r.closeToRow].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
console.log(`${r.clips} clips: copy closed -> row painted in the open panel: ${r.closeToRow.map((v) => v.toFixed(0)).join(", ")} ms; median ${median.toFixed(0)} ms = ${(median / 2000).toFixed(2)}x the 2,000 ms target`);
' "$work/result.json"
