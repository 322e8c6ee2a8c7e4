#!/usr/bin/env bash
# The playlist panel's first opening after start against later ones, with a
# library of 1,000 clips, in the real window with real clicks (xdotool).
# Program starts alternate between a first click right after the first
# screen and one 3 s after start; each start also times four later openings.
# Interleaved with them, the same two kinds of start open a plain panel
# instead (first_opening_floor.js: no framework, rehearsed as ours is): the
# floor the engine leaves under any page's first opening here.
# Prints per start the first opening, the median of the later ones and their
# ratio, then the median ratio per panel and kind of start.
#   bash bench/ui/first_opening.sh BUILD_DIR [ROUNDS]   (4 starts a round)
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
BUILD_DIR=$(realpath "${1:-build}")
rounds=${2:-3}

source "$here/../display.sh"
start_bench_work first-opening
find_window_driver "$BUILD_DIR"
start_display_unless_set
# Real clicks go through the window scenarios' X helper.
export TESSEL_E2E_DIR=$root/tests/e2e TESSEL_E2E_SHOTS=$work/shots
mkdir -p "$TESSEL_E2E_SHOTS"

# 1,000 empty files named as clips: the first run's scan makes them the
# library; nothing is played.
source "$root/tests/e2e/clips.sh"
mkdir -p "$work/clips"
for i in $(seq -w 1 1000); do : >"$work/clips/clip-$i.mp4"; done
write_settings "$work" "$work/clips" en
echo 'await waitFor(async () => (await call("AppService", "GetVideoList")).length === 1000, 60000); return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 120 "$work/init.js" >/dev/null

echo "load before: $(uptime)"
for run in $(seq 1 "$rounds"); do
  for scenario in first_opening first_opening_floor; do
    for at in first-screen 3000; do
      sed "s/@FIRST_CLICK_AT@/$at/" "$here/$scenario.js" >"$work/run.js"
      "$DRIVER" --config-home "$work/config" --timeout 180 "$work/run.js" | tail -n 1 >>"$work/results.jsonl"
    done
  done
done
echo "load after:  $(uptime)"
node -e '
const lines = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map(JSON.parse);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const byKind = {};
for (const r of lines) {
  const later = median(r.later.map((o) => o.ms));
  const ratio = r.first.ms / later;
  const panel = r.panel ?? "ours";
  (byKind[`${panel.padEnd(5)} panel, first click at ${r.at}`] ??= []).push(ratio);
  const ours = panel === "ours" ? ` (panel in the page after ${r.first.panel.toFixed(0)} ms${r.first.spinner ? ", spinner shown" : ""})` : "";
  const drawn = panel === "ours" ? `   ${r.library} clips, ${r.rows} rows drawn` : "";
  console.log(`${panel.padEnd(5)} first click at ${String(r.at).padEnd(12)} (${r.clickedAt.toFixed(0)} ms, first frame ${r.firstFrame.toFixed(0)} ms): first ${r.first.ms.toFixed(1).padStart(6)} ms${ours}   later median ${later.toFixed(1).padStart(6)} ms [${r.later.map((o) => o.ms.toFixed(0)).join(", ")}]   ratio ${ratio.toFixed(2)}${drawn}`);
}
for (const [kind, ratios] of Object.entries(byKind)) {
  console.log(`median ratio first / later, ${kind}: ${median(ratios).toFixed(2)} over ${ratios.length} starts [${ratios.map((x) => x.toFixed(2)).join(" ")}] (bar <= 1.2)`);
}
' "$work/results.jsonl"
