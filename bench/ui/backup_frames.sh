#!/usr/bin/env bash
# The longest frame while a clip plays and the library of 100,000 clips is
# copied again and again, against the same playback without the copies. One
# program run plays a 3-minute clip; eight blocks of 15 s take turns: in
# one kind the page rates 100 clips at a time over and over (a change of 100
# clips takes a copy of the library first), in the other 99 clips at a time
# (the same change, no copy). Prints the longest and the 99th-percentile
# frame per kind, the copies taken and the ratios, with the load average.
#   bash bench/ui/backup_frames.sh BUILD_DIR
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
BUILD_DIR=$(realpath "${1:-build}")

source "$here/../display.sh"
start_bench_work backup-frames
find_window_driver "$BUILD_DIR"
start_display_unless_set

source "$root/tests/e2e/clips.sh"
mkdir -p "$work/clips"
make_clip "$work/clips/long.mp4" 640x360 180
write_settings "$work" "$work/clips" en
data=$work/config/brindlework/tesselview
# The program's own tables first (a run without a clip folder), then the
# rows: 100,000 clips, one of them the file that plays.
empty=$work/empty
mkdir -p "$empty/config/brindlework/tesselview"
write_settings "$empty" "" en
"$DRIVER" --config-home "$empty/config" --timeout 60 "$here/../../tests/e2e/steps/empty_player_no_folder.js" >/dev/null 2>&1 || true
cp "$empty/config/brindlework/tesselview/tessel.db" "$data/tessel.db"
sqlite3 "$data/tessel.db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
  INSERT INTO videos (file_path, title, can_play, created_at)
  SELECT 'folder ' || (i % 100) || '/a clip named ' || i || '.mp4', 'a clip named ' || i, 0, 1600000000 + i FROM n;
  INSERT INTO videos (file_path, title) VALUES ('long.mp4', 'long');"

echo "load before: $(uptime)"
"$DRIVER" --config-home "$work/config" --timeout 240 "$here/backup_frames.js" | tail -n 1 >"$work/frames.json"
echo "load after:  $(uptime)"
echo "library: $(du -h "$data/tessel.db" | cut -f1), copies kept: $(ls "$data/backups" | wc -l)"
node -e '
const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const f = (v) => v.toFixed(1).padStart(6);
for (const kind of ["with", "without"]) {
  const k = r[kind];
  console.log(`${kind.padEnd(8)} changes ${String(k.changes).padStart(4)}  frames ${String(k.frames).padStart(5)}  longest ${f(k.longest)} ms  p99 ${f(k.p99)} ms  median ${f(k.median)} ms`);
}
console.log(`longest frame with copies / without: ${(r.with.longest / r.without.longest).toFixed(2)}x (goal <= 1.2); p99 ${(r.with.p99 / r.without.p99).toFixed(2)}x; blocks of ${r.blockSeconds} s, interleaved`);
' "$work/frames.json"
