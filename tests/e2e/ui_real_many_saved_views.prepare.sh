# Three clips and a library that already holds 10,003 saved views, written
# with sqlite3 after a first start that made the library: Alt+1 searches
# "hill", Alt+2 and Alt+3 have tag terms that cannot be read (a term that is
# null, tag ids that are a number), Alt+4 searches "beach", then 9,999 more.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1 driver=$2
clips=$home/clips
mkdir -p "$clips"
for name in "beach one" hill "beach two"; do
  make_clip "$clips/$name.mp4" 320x240 1
done
write_settings "$home" "$clips" en
# The program makes the library first: a file holding saved_views alone is
# another program's, which start-up leaves alone.
"$driver" --config-home "$home/config" --screenshot-dir "${TESSEL_E2E_SCREENSHOTS:-$home}" --timeout 60 \
  "$(dirname "$0")/steps/library_made.js"
sqlite3 "$home/config/brindlework/tesselview/tessel.db" <<'SQL'
CREATE TABLE IF NOT EXISTS saved_views (
	id INTEGER PRIMARY KEY AUTOINCREMENT,
	name TEXT NOT NULL UNIQUE,
	filter_json TEXT NOT NULL,
	search TEXT NOT NULL DEFAULT '',
	sort_json TEXT NOT NULL,
	position INTEGER NOT NULL DEFAULT 0,
	created_at INTEGER DEFAULT (strftime('%s', 'now'))
);
BEGIN;
INSERT INTO saved_views (name, filter_json, search, sort_json, position) VALUES
  ('Hill', '{}', 'hill', '{"key":"title","descending":false,"seed":0}', 1),
  ('Null term', '{"tags":[null]}', '', '{}', 2),
  ('Number ids', '{"tags":[{"category_id":1,"tag_ids":5}]}', '', '{}', 3),
  ('Beaches', '{}', 'beach', '{"key":"title","descending":true,"seed":0}', 4);
WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 10003)
INSERT INTO saved_views (name, filter_json, search, sort_json, position)
  SELECT 'View ' || i, '{"minRating":0}', '', '{"key":"added","descending":false,"seed":0}', i FROM n;
COMMIT;
SQL
