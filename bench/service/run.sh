#!/usr/bin/env bash
# Clip lists over a library of 100,000 clips, each against `sqlite3 -json`
# running the same query on the same file in the same run:
#   1. in the back end, from the registry call to the JSON text;
#   2. in the page, in the real window, from the call in the page to the
#      array of Video records, stage by stage (bench/service/page_lists.js).
# Prints medians and ratios, with the load average.
#   bash bench/service/run.sh BUILD_DIR
# Needs a display for the second half: uses $DISPLAY when set, else starts
# its own Xvfb + openbox. PARTS=backend or PARTS=page runs one half.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/service_bench"
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target service_bench
PARTS=${PARTS:-backend page}
WORK=$(mktemp -d /tmp/tessel-service-bench-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "load: $(uptime)"
if [[ $PARTS == *backend* ]]; then
  "$BENCH" "$WORK/tessel.db" "$(command -v sqlite3)"
fi
[[ $PARTS == *page* ]] || exit 0

DRIVER=$(find "$BUILD_DIR" -name tessel-e2e -type f -perm -u+x | head -1)
[ -n "$DRIVER" ] || { cmake --build "$BUILD_DIR" --target tessel-e2e; DRIVER=$(find "$BUILD_DIR" -name tessel-e2e -type f | head -1); }
source "$(dirname "$0")/../display.sh"
start_display_unless_set

# A first run makes the settings file (with a free port) and the library's
# tables; the library is then the generated one. No clip folder is set, so
# no scan touches the rows.
source "$here/../../tests/e2e/clips.sh"
write_settings "$WORK" ""
echo 'return true' >"$WORK/init.js"
"$DRIVER" --config-home "$WORK/config" --timeout 60 "$WORK/init.js" >/dev/null
db=$(find "$WORK/config" -name tessel.db | head -1)
[ -n "$db" ] || { echo "no library made under $WORK/config"; exit 1; }
rm -f "$db"
[ -f "$WORK/tessel.db" ] || "$BENCH" "$WORK/tessel.db" "$(command -v sqlite3)" GetVideoList >/dev/null
cp "$WORK/tessel.db" "$db"

{
  echo "const SQLITE3 = $(command -v sqlite3 | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0, "utf8").trim()))')"
  echo "const DB = $(printf '%s' "$db" | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0, "utf8")))')"
  echo "const RUNS = ${RUNS:-7}"
  echo "const CASES = $("$BENCH" --cases | node -e '
    const wanted = ["GetVideoList", "1 term", "2 terms", "3 terms"];
    const all = JSON.parse(require("fs").readFileSync(0, "utf8"));
    process.stdout.write(JSON.stringify(all.filter((c) => wanted.includes(c.name))));')"
  cat "$here/page_lists.js"
} >"$WORK/page.js"
echo "page, from the call to the array of records (load before: $(uptime | sed 's/.*load/load/'))"
"$DRIVER" --config-home "$WORK/config" --timeout 900 "$WORK/page.js" >"$WORK/page.json"
node -e '
const results = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const f = (v) => v.toFixed(1).padStart(7);
console.log(`${"case".padEnd(14)} ${"rows".padStart(6)} ${"total".padStart(7)} ${"query".padStart(7)} ${"text".padStart(7)} ${"cross".padStart(7)} ${"parse".padStart(7)} ${"records".padStart(7)} ${"sqlite3".padStart(7)}   ratio`);
for (const r of results) {
  const m = r.medians;
  console.log(`${r.name.padEnd(14)} ${String(r.rows).padStart(6)} ${f(m.total)} ${f(m.query)} ${f(m.text)} ${f(m.crossing)} ${f(m.parse)} ${f(m.records)} ${f(m.sqlite3)}   ${(m.total / m.sqlite3).toFixed(2)}x`);
}
console.log("milliseconds, medians; goal <= 1.0x; bars: GetVideoList <= 2.0x, GetFilteredVideos with two terms <= 1.5x");
' "$WORK/page.json"
echo "load after: $(uptime)"
