#!/usr/bin/env bash
# The playlist's pictures view against its titles view over 20,000 clips, in
# the real window and the same run, interleaved: from a click on the playlist
# button to the rows painted, and from a jump of the scroll position to the
# rows there painted. Prints medians and the ratio pictures / titles.
#   bash bench/ui/pictures.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
# Set TESSEL_BENCH_SCREENSHOTS=DIR to keep the screenshot of the pictures view.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }

source "$(dirname "$0")/../display.sh"
start_bench_work pictures
find_window_driver "$BUILD_DIR"
export XDG_CACHE_HOME=$work/cache

start_display_unless_set

# 20,000 clip files: hard links to a few real clips, so every row has a
# picture to make or load.
mkdir -p "$work/clips"
for k in 0 1 2 3; do
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=duration=$((3 + k)):size=640x360:rate=25" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$work/source$k.mp4"
done
node -e '
const fs = require("fs");
const [work] = process.argv.slice(1);
for (let i = 1; i <= 20000; i++) {
  fs.linkSync(`${work}/source${i % 4}.mp4`, `${work}/clips/clip-${String(i).padStart(5, "0")}.mp4`);
}' "$work"

echo 'return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config" -name tessel.db | head -1)
settings=$(find "$work/config" -name config.yaml | head -1)
sqlite3 "$db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO videos (id, file_path, title, quality_score, can_play, created_at)
  SELECT i, printf('clip-%05d.mp4', i), printf('clip-%05d', i), i % 6, 1, 1700000000 + i FROM n;
COMMIT;
SQL
# The folder holds every row's file, so the scan at start adds nothing; the
# server takes a free port, so that another program on the usual one is no bother.
port=$(node -e "const s = require('net').createServer(); s.listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close() })")
sed -i "s|^    path: .*|    path: $work/clips|; s|^    port: .*|    port: $port|" "$settings"

echo "load before: $(uptime)"
shots=${TESSEL_BENCH_SCREENSHOTS:-$work/shots}
mkdir -p "$shots"
# The result is the last line; the program's own log lines come before it.
"$DRIVER" --config-home "$work/config" --screenshot-dir "$shots" --timeout 400 "$here/pictures_20k.js" >"$work/output"
tail -n 1 "$work/output" >"$work/result.json"
echo "load after:  $(uptime)"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const row = (label, pictures, titles) => {
  const p = median(pictures), t = median(titles);
  console.log(`${label.padEnd(34)} pictures ${p.toFixed(1).padStart(7)} ms   titles ${t.toFixed(1).padStart(7)} ms   ratio ${(p / t).toFixed(2)} (bar <= 1.5)`);
};
console.log(`rows ${r.rows}, ${r.runs} interleaved runs per view, ${r.jumps} scroll jumps per run`);
row("playlist button -> rows painted", r.open.pictures, r.open.titles);
row("scroll jump -> rows painted", r.scroll.pictures, r.scroll.titles);
console.log(`pictures loaded in view at the end: ${r.picturesShown}; longest frame: ${r.longestFrame.toFixed(1)} ms (${r.longestFrameDuring})`);
' "$work/result.json"
