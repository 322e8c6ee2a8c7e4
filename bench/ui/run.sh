#!/usr/bin/env bash
# The playlist panel with a library of 20,000 clips, in the real window:
#   - from a click on the playlist button to the whole library's rows painted,
#   - from a click on a tag chip to the filtered rows painted,
# each beside the bare GetVideoList / GetFilteredVideos round trip measured in
# the same run. Prints medians, ratios and the longest frame seen.
# Then the search field over 100,000 clips: each keystroke from the input
# event to the narrowed rows painted, beside the bare list's own repaint
# (a scroll by one screen) measured in the same run, interleaved.
# Then, on the same 100,000 clips, choosing a saved view of two tag terms
# and a length range, from the click to the rows painted, beside
# GetFilteredVideos with the same tags called from the page, interleaved.
#   bash bench/ui/run.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }

source "$(dirname "$0")/../display.sh"
start_bench_work ui
find_window_driver "$BUILD_DIR"

start_display_unless_set

# A first run makes the settings file and the library's tables.
echo 'return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config" -name tessel.db | head -1)
[ -n "$db" ] || { echo "no library made under $work/config"; exit 1; }

# 20,000 playable clips, two categories with tags, and tag links: Beach on
# every even clip, City on every odd one, Calm on every third, Rare on three.
# No clip folder is set, so no scan touches the rows.
sqlite3 "$db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO videos (id, file_path, title, quality_score, can_play, created_at)
  SELECT i, printf('clip-%05d.mp4', i), printf('clip-%05d', i), i % 6, 1, 1700000000 + i FROM n;
INSERT INTO categories (id, name, sort_order) VALUES (1, 'Scene', 1), (2, 'Mood', 2);
INSERT INTO tags (id, name, sort_order) VALUES (1, 'Beach', 1), (2, 'City', 2), (3, 'Calm', 3), (4, 'Rare', 4);
INSERT INTO tag_categories (tag_id, category_id) VALUES (1, 1), (2, 1), (3, 2), (4, 2);
INSERT INTO video_tags (video_id, tag_id) SELECT id, CASE id % 2 WHEN 0 THEN 1 ELSE 2 END FROM videos;
INSERT INTO video_tags (video_id, tag_id) SELECT id, 3 FROM videos WHERE id % 3 = 0;
INSERT INTO video_tags (video_id, tag_id) VALUES (5, 4), (500, 4), (5000, 4);
COMMIT;
SQL

# The result is the last line: the program may log before it (a port in use).
"$DRIVER" --config-home "$work/config" --timeout 240 "$here/playlist_20k.js" | tail -n 1 >"$work/result.json"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const row = (label, panel, bare) => {
  const p = median(panel), b = median(bare);
  console.log(`${label.padEnd(38)} median ${p.toFixed(1).padStart(7)} ms   bare call ${b.toFixed(1).padStart(7)} ms   ratio ${(p / b).toFixed(2)}   vs 300 ms target ${(p / 300).toFixed(2)}`);
};
console.log(`rows ${r.rows} clips, ${r.open.length} runs each`);
row("playlist button -> panel rows painted", r.firstRows, r.bareList);
row("playlist button -> 20,000 rows painted", r.open, r.bareList);
row("chip click -> 10,000 rows painted", r.chip, r.bareFilter);
console.log(`longest frame during the runs: ${r.longestFrame.toFixed(1)} ms (while ${r.longestFrameDuring}); rows drawn at most: ${r.maxDrawn}`);
' "$work/result.json"

# --- Search keystrokes over 100,000 clips -----------------------------------
echo "load average before the search runs: $(uptime)"
"$DRIVER" --config-home "$work/config100k" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config100k" -name tessel.db | head -1)
# Titles in five scripts and cases, with the number after the word; paths in
# a folder per word.
sqlite3 "$db" <<'SQL'
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000),
words(k, word) AS (VALUES (0, 'Beach'), (1, 'Straße'), (2, '东京夜景'), (3, 'Night City'), (4, 'ＦＵＬＬ'))
INSERT INTO videos (id, file_path, title, quality_score, can_play, created_at)
  SELECT i, printf('%s/clip-%06d.mp4', word, i), printf('%s %06d', word, i), i % 6, 1, 1700000000 + i
  FROM n JOIN words ON words.k = i % 5;
COMMIT;
SQL
"$DRIVER" --config-home "$work/config100k" --timeout 600 "$here/search_100k.js" | tail -n 1 >"$work/search.json"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const bare = median(r.bare);
const row = (label, xs) => {
  const m = median(xs);
  console.log(`${label.padEnd(44)} median ${m.toFixed(1).padStart(7)} ms   bare list repaint ${bare.toFixed(1).padStart(6)} ms   ratio ${(m / bare).toFixed(2)}   over bare ${(m - bare).toFixed(1)} ms (frame budget 16.7)   n=${xs.length}`);
};
console.log(`search over ${r.rows} clips, typing "${r.word}" letter by letter and back`);
row("keystroke -> narrowed rows painted", r.keys);
row("first keystroke, 1 s after the panel opened", r.firstKey);
row("clearing the field -> whole list painted", r.clearing);
console.log(`longest frame while typing: ${r.longestFrame.toFixed(1)} ms; "${r.word}" finds rows from ${r.narrowed.firstTitle}, ${r.narrowed.drawn} drawn`);
' "$work/search.json"
echo "load average after: $(uptime)"

# --- Choosing a saved view over 100,000 clips --------------------------------
echo "load average before the saved view runs: $(uptime)"
db=$(find "$work/config100k" -name tessel.db | head -1)
# Beach on every even clip, City on every odd one, Calm on every third.
sqlite3 "$db" <<'SQL'
BEGIN;
INSERT INTO categories (id, name, sort_order) VALUES (1, 'Scene', 1), (2, 'Mood', 2);
INSERT INTO tags (id, name, sort_order) VALUES (1, 'Beach', 1), (2, 'City', 2), (3, 'Calm', 3);
INSERT INTO tag_categories (tag_id, category_id) VALUES (1, 1), (2, 1), (3, 2);
INSERT INTO video_tags (video_id, tag_id) SELECT id, CASE id % 2 WHEN 0 THEN 1 ELSE 2 END FROM videos;
INSERT INTO video_tags (video_id, tag_id) SELECT id, 3 FROM videos WHERE id % 3 = 0;
-- Lengths for the views' length range: 1 to 600 s.
UPDATE videos SET duration = 1 + id % 600;
COMMIT;
SQL
"$DRIVER" --config-home "$work/config100k" --timeout 600 "$here/saved_view_100k.js" | tail -n 1 >"$work/views.json"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const c = median(r.chosen), b = median(r.bare);
console.log(`saved view of two tag terms and a length range over ${r.rows} clips (${r.viewRows} rows), n=${r.chosen.length}`);
console.log(`${"click on the view -> its rows painted".padEnd(44)} median ${c.toFixed(1).padStart(7)} ms   GetFilteredVideos from the page ${b.toFixed(1).padStart(7)} ms   ratio ${(c / b).toFixed(2)} (goal 1.5)`);
' "$work/views.json"
echo "load average after: $(uptime)"

# Changing the sort key over 100,000 clips against the bare list's repaint.
bash "$here/sort.sh" "$BUILD_DIR"

# The pictures view against the titles view, same run.
bash "$here/pictures.sh" "$BUILD_DIR"

# The playlist's first opening after start against later ones, real clicks.
bash "$here/first_opening.sh" "$BUILD_DIR"

# The longest frame while a clip plays, with the position saves and without.
bash "$here/play_memory_frames.sh" "$BUILD_DIR"

# The longest frame while a clip plays, with copies of the library taken and without.
bash "$here/backup_frames.sh" "$BUILD_DIR"
