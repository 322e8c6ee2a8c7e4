#!/usr/bin/env bash
# Changing the playlist's sort key over 100,000 clips, in the real window:
# from a click on a key in the sort menu to the rows in the new order
# painted, beside the bare list's own repaint (a scroll by one screen)
# measured in the same run, interleaved. The first choice of each key on a
# list sorts it; later choices take the order kept for that list.
#   bash bench/ui/sort.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }

source "$(dirname "$0")/../display.sh"
start_bench_work sort
find_window_driver "$BUILD_DIR"

start_display_unless_set

echo 'return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config" -name tessel.db | head -1)
[ -n "$db" ] || { echo "no library made under $work/config"; exit 1; }

# Lengths, sizes, plays and last plays spread over the clips, some not known.
# No clip folder is set, so no scan touches the rows.
sqlite3 "$db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO videos (id, file_path, title, quality_score, can_play, created_at, duration, file_size,
                    last_played_time)
  SELECT i, printf('folder-%02d/clip-%06d.mp4', i % 37, (i * 7919) % 100003),
         printf('Clip %d', (i * 7919) % 100003), i % 6, 1, 1700000000 + i,
         CASE WHEN i % 50 = 0 THEN NULL ELSE (i * 31) % 3600 END, (i * 104729) % 900000000,
         CASE WHEN i % 3 = 0 THEN 1700000000 + (i * 13) % 86400 END
  FROM n;
INSERT INTO play_memory (video_id, play_count) SELECT id, id % 9 FROM videos WHERE id % 3 = 0;
COMMIT;
SQL

echo "load average before: $(uptime)"
"$DRIVER" --config-home "$work/config" --timeout 600 "$here/sort_100k.js" | tail -n 1 >"$work/sort.json"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const bare = median(r.bare);
const row = (label, xs) => {
  const m = median(xs);
  console.log(`${label.padEnd(46)} median ${m.toFixed(1).padStart(7)} ms   bare list repaint ${bare.toFixed(1).padStart(6)} ms   ratio ${(m / bare).toFixed(2)} (target 1.5)   n=${xs.length}`);
};
console.log(`sort keys over ${r.rows} clips; facts answer ${r.factsMs.toFixed(1)} ms beside GetVideoList ${r.listMs.toFixed(1)} ms`);
row("key chosen again -> rows painted", r.again);
for (const [key, xs] of Object.entries(r.first)) row(`first ${key} on this list -> rows painted`, xs);
console.log(`longest frame while sorting: ${r.longestFrame.toFixed(1)} ms`);
' "$work/sort.json"
echo "load average after: $(uptime)"
