#!/usr/bin/env bash
# The longest frame while a clip plays, with the position saved every 5 s
# against the same playback with the saves held back in the page (they then
# neither cross the bridge nor reach the library). One program run plays a
# 3-minute clip; eight blocks of 15 s take turns, with and without, 60 s of
# each in all. Prints the longest and the 99th-percentile frame per kind and
# their ratios, with the load average.
#   bash bench/ui/play_memory_frames.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
BUILD_DIR=$(realpath "${1:-build}")

source "$here/../display.sh"
start_bench_work play-memory-frames
find_window_driver "$BUILD_DIR"
start_display_unless_set

source "$root/tests/e2e/clips.sh"
mkdir -p "$work/clips"
make_clip "$work/clips/long.mp4" 640x360 180
write_settings "$work" "$work/clips" en

echo "load before: $(uptime)"
"$DRIVER" --config-home "$work/config" --timeout 240 "$here/play_memory_frames.js" | tail -n 1 >"$work/frames.json"
echo "load after:  $(uptime)"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const f = (v) => v.toFixed(1).padStart(6);
for (const kind of ["with", "without"]) {
  const k = r[kind];
  console.log(`${kind.padEnd(8)} saves ${String(k.saves).padStart(3)}  frames ${String(k.frames).padStart(5)}  longest ${f(k.longest)} ms  p99 ${f(k.p99)} ms  median ${f(k.median)} ms`);
}
console.log(`longest frame with saves / without: ${(r.with.longest / r.without.longest).toFixed(2)}x (goal <= 1.00); p99 ${(r.with.p99 / r.without.p99).toFixed(2)}x; blocks of ${r.blockSeconds} s, interleaved`);
' "$work/frames.json"
