#!/usr/bin/env bash
# The real program started on a library it cannot use as it is, under the
# display of the test run. In each case a native dialog names what was
# found before anything else is shown (its title seen on X, its picture
# taken), the user quits with real keys, and the program ends with status 1
# and its line on standard error, leaving the file (or folder) as it was
# and nothing renamed:
#   cut to half its length, a folder, text, unreadable (run as "nobody"):
#     the line opening such a file has always ended with;
#   another program's SQLite file: never given our tables (the dialog in
#     Korean, the settings' language);
#   8 KiB of random bytes in the middle of a 400-clip library, no copy:
#     the program no longer runs on into an empty playlist (in Japanese).
# It presses keys in the focused window, so it runs with no other test
# beside it.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${2:-} != --on-private-bus ]]; then
  GTK_A11Y=none exec dbus-run-session -- "$0" "$program" --on-private-bus
fi

work=$(mktemp -d)
chmod 755 "$work"
pid=""
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($case): $*"
  for log in "$work/$case"/*.log; do [[ -f $log ]] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A library of 400 clips as the program makes it.
make_library() {  # FILE
  sqlite3 "$1" <<'SQL'
CREATE TABLE videos (id INTEGER PRIMARY KEY AUTOINCREMENT, file_path TEXT NOT NULL UNIQUE,
  title TEXT, duration INTEGER, file_size INTEGER, vertical_screen INTEGER DEFAULT 0,
  quality_score INTEGER DEFAULT 0 CHECK (quality_score >= 0 AND quality_score <= 5),
  last_played_time INTEGER, can_play INTEGER DEFAULT 1,
  created_at INTEGER DEFAULT (strftime('%s', 'now')), updated_at INTEGER DEFAULT (strftime('%s', 'now')));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO videos (file_path, title, quality_score)
  SELECT 'some/longer/folder/name/clip-' || i || '.mp4', 'clip ' || i, i % 6 FROM n;
SQL
}

# What is at the path, to compare before and after.
fingerprint() {  # PATH
  if [[ -d $1 ]]; then (cd "$1" && find . -printf '%p %s\n' | sort); else sha256sum <"$1"; fi
}

# CASE MAKE COPY AS TITLE LINE [LANGUAGE]: MAKE puts the library in place;
# COPY "copy" puts a good copy in backups/; AS "nobody" runs the program as
# nobody; TITLE is the dialog's heading in the settings' LANGUAGE (en);
# LINE is the beginning of the last line on standard error, behind its date.
run_case() {
  case=$1
  local make=$2 copy=$3 as=$4 title=$5 line=$6 language=${7:-en}
  local home=$work/$case
  local data=$home/config/brindlework/tesselview
  mkdir -p "$data" "$home/cache"
  printf 'language: %s\nserver:\n    port: %s\nvideopath:\n    path: ""\n' "$language" "$(free_port)" >"$data/config.yaml"
  if [[ $copy == copy ]]; then
    mkdir -p "$data/backups"
    make_library "$data/backups/tessel-2027-01-03-120000.db"
  fi
  "$make" "$data/tessel.db"
  local before
  before=$(fingerprint "$data/tessel.db")
  local listing
  listing=$(ls "$data")
  local run=(env XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" HOME="$home" "$program")
  if [[ $as == nobody ]]; then
    chmod -R a+rX "$home"
    chmod 777 "$data" "$home/cache"
    chmod 600 "$data/tessel.db"
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
  fi
  "${run[@]}" >"$home/stdout.log" 2>"$home/stderr.log" &
  pid=$!
  # The only way on is Quit: the last button, one Tab from the first.
  local keys=(Tab Return)
  [[ $copy != copy && $case != damaged ]] && keys=(Return)
  bash "$here/native_dialog.sh" "$title" "$home/config" "$work/$case.png" key "${keys[@]}" \
    >"$home/dialog.log" 2>&1 || fail "dialog: $(cat "$home/dialog.log")"
  local status=""
  for _ in $(seq 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      break
    fi
    sleep 0.1
  done
  [[ -n $status ]] || fail "still running after Quit"
  pid=""
  [[ $status -eq 1 ]] || fail "exit status $status"
  local last
  last=$(tail -1 "$home/stderr.log")
  [[ $last =~ ^[0-9]{4}/[0-9]{2}/[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ (.*)$ ]] || fail "last line: $last"
  [[ ${BASH_REMATCH[1]} == "$line"* ]] || fail "last line: $last"
  [[ $(fingerprint "$data/tessel.db") == "$before" ]] || fail "the library was changed"
  [[ $(ls "$data") == "$listing" ]] || fail "the data directory now holds: $(ls "$data")"
  echo "ok $case: \"$title\", then \"${BASH_REMATCH[1]}\""
}

cut_to_half() {
  make_library "$1"
  truncate -s $(($(stat -c %s "$1") / 2)) "$1"
}
a_folder() { mkdir "$1" && echo kept >"$1/inside"; }
text() { printf 'clips\n1 2 3 4 5 6 7 8 9 10 11 12 13 14\n' >"$1"; }
another_program() { sqlite3 "$1" 'CREATE TABLE moz_places (id INTEGER, url TEXT); INSERT INTO moz_places VALUES (1, "x");'; }
random_bytes_in_the_middle() {
  make_library "$1"
  local size
  size=$(stat -c %s "$1")
  for _ in 1 2 3 4 5; do
    dd if=/dev/urandom of="$1" bs=1 seek=$((size / 2)) count=8192 conv=notrunc status=none
    [[ $(sqlite3 "$1" 'PRAGMA quick_check' 2>&1 | head -1) != ok ]] && return
  done
}

run_case truncated cut_to_half copy root "Tesselview cannot open its library" \
  "Error creating videos table: database disk image is malformed"
run_case folder a_folder none root "Tesselview cannot open its library" \
  "Error creating videos table: unable to open database file"
run_case text text copy root "Tesselview cannot open its library" \
  "Error creating videos table: file is not a database"
run_case unreadable make_library copy nobody "Tesselview cannot open its library" \
  "Error creating videos table: unable to open database file"
run_case foreign another_program copy root "Tesselview 라이브러리가 아닙니다" \
  "Library holds another program's tables: moz_places" ko
run_case damaged random_bytes_in_the_middle none root "ライブラリが破損しています" \
  "Library is damaged: " ja
echo "all cases passed"
