# A library of 400 clips whose middle has been overwritten with 8 KiB of
# random bytes, and a good copy of it from yesterday in backups/. The
# dialog that start-up shows about it is answered as a person does, through
# X, while the driver starts: a real click on its suggested button
# ("Restore the copy of ..."), found on X's picture of the dialog.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1
clips=$home/clips
data=$home/config/brindlework/tesselview
mkdir -p "$clips" "$data/backups"
make_clip "$clips/clip-1.mp4" 160x120 1
for i in $(seq 2 400); do cp "$clips/clip-1.mp4" "$clips/clip-$i.mp4"; done
write_settings "$home" "$clips" en
sqlite3 "$data/tessel.db" <<'SQL'
CREATE TABLE videos (id INTEGER PRIMARY KEY AUTOINCREMENT, file_path TEXT NOT NULL UNIQUE,
  title TEXT, duration INTEGER, file_size INTEGER, vertical_screen INTEGER DEFAULT 0,
  quality_score INTEGER DEFAULT 0 CHECK (quality_score >= 0 AND quality_score <= 5),
  last_played_time INTEGER, can_play INTEGER DEFAULT 1,
  created_at INTEGER DEFAULT (strftime('%s', 'now')), updated_at INTEGER DEFAULT (strftime('%s', 'now')));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO videos (file_path, title, quality_score) SELECT 'clip-' || i || '.mp4', 'clip-' || i, i % 6 FROM n;
SQL
copy=$data/backups/tessel-$(date -d yesterday +%Y-%m-%d)-120000.db
sqlite3 "$data/tessel.db" ".backup '$copy'"
size=$(stat -c %s "$data/tessel.db")
for _ in 1 2 3 4 5; do
  dd if=/dev/urandom of="$data/tessel.db" bs=1 seek=$((size / 2)) count=8192 conv=notrunc status=none
  [[ $(sqlite3 "$data/tessel.db" 'PRAGMA quick_check' 2>&1 | head -1) != ok ]] && break
done
sha256sum <"$data/tessel.db" >"$home/config/damaged.sha256"
setsid bash "$(dirname "$0")/../shell/native_dialog.sh" "The library is damaged" "$home/config" \
  "${TESSEL_E2E_SHOTS:-$home}/damaged-library-dialog.png" suggested \
  >"$home/config/dialog.log" 2>&1 </dev/null &
