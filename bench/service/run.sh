#!/usr/bin/env bash
# Clip lists over a library of 100,000 clips, each against `sqlite3 -json`
# running the same query on the same file in the same run:
#   1. in the back end, from the registry call to the JSON text;
#   2. in the page, in the real window, from the call in the page to the
#      array of Video records, stage by stage (bench/service/page_lists.js);
#   1b. the same lists on a copy of the library with 1,000,000 recorded
#      plays, against the copy without (play_history_bench);
#   3. the platform's floor under the page's stages: WebKitGTK alone
#      carrying texts of 1 to 17 MB from a script-message reply into a bare
#      page and JSON.parse there, nothing of ours in between (bridge_floor).
# Prints medians and ratios, with the load average.
#   bash bench/service/run.sh BUILD_DIR
# Needs a display for the last two: uses $DISPLAY when set, else starts its
# own Xvfb + openbox. PARTS=backend, PARTS=page or PARTS=floor runs one of
# them (default: all three); FLOOR_RUNS sets the floor's rounds (5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/service_bench"
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target service_bench
PARTS=${PARTS:-backend page floor}
source "$(dirname "$0")/../display.sh"
start_bench_work service

echo "load: $(uptime)"
if [[ $PARTS == *backend* ]]; then
  "$BENCH" "$work/tessel.db" "$(command -v sqlite3)"
  history_bench="$BUILD_DIR/play_history_bench"
  [ -x "$history_bench" ] || cmake --build "$BUILD_DIR" --target play_history_bench
  echo "with and without 1,000,000 recorded plays (load before: $(uptime | sed 's/.*load/load/'))"
  "$history_bench" "$work/history"
  echo "load after: $(uptime)"
fi
run_floor() {
  local floor="$BUILD_DIR/bridge_floor"
  [ -x "$floor" ] || cmake --build "$BUILD_DIR" --target bridge_floor
  echo "platform floor: WebKitGTK alone, bare page, no Tesselview code (load before: $(uptime | sed 's/.*load/load/'))"
  "$floor" "${FLOOR_RUNS:-5}" >"$work/floor.json" 2>/dev/null
  node -e '
const fs = require("fs");
const floor = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
if (floor.error) { console.log(`floor failed: ${floor.error}`); process.exit(1); }
let reference = null;
try {
  reference = JSON.parse(fs.readFileSync(process.argv[2], "utf8")).find((r) => r.name === "GetVideoList").medians.sqlite3;
} catch {}
const f = (v) => (v === undefined ? "" : v.toFixed(1)).padStart(8);
const rows = floor.map((r) => ({ ...r, kind: r.text.split(":")[0], mb: Number(r.text.split(":")[1]) }))
  .sort((a, b) => a.kind.localeCompare(b.kind) || a.mb - b.mb);
console.log(`${"text".padEnd(6)} ${"MB".padStart(3)} ${"records".padStart(8)}  whole: ${"carry".padStart(8)} ${"parse".padStart(8)} ${"total".padStart(8)}   pieces: ${"total".padStart(8)}   one reply as objects: ${"total".padStart(8)}`);
for (const r of rows)
  console.log(`${r.kind.padEnd(6)} ${String(r.mb).padStart(3)} ${String(r["whole.n"]).padStart(8)}         ${f(r["whole.carried"])} ${f(r["whole.parse"])} ${f(r["whole.total"])}           ${f(r["pieces.total"])}                         ${f(r["object.total"])}`);
console.log("milliseconds, medians, from the postMessage in the page to the parsed array; carry includes making the string (jsc_value_new_string_from_bytes); pieces of 1 MiB cut at record boundaries, each asked for before the one at hand is parsed");
const big = rows.find((r) => r.kind === "ascii" && r.mb === 17);
if (reference && big)
  console.log(`floor at 17 MB ASCII against sqlite3 -json over GetVideoList in the page run (${reference.toFixed(1)} ms): whole ${(big["whole.total"] / reference).toFixed(2)}x, pieces ${(big["pieces.total"] / reference).toFixed(2)}x`);
' "$work/floor.json" "$work/page.json"
  echo "load after: $(uptime)"
}

[[ $PARTS == *page* || $PARTS == *floor* ]] || exit 0
start_display_unless_set
if [[ $PARTS != *page* ]]; then
  run_floor
  exit 0
fi
find_window_driver "$BUILD_DIR"

# A first run makes the settings file (with a free port) and the library's
# tables; the library is then the generated one. No clip folder is set, so
# no scan touches the rows.
source "$here/../../tests/e2e/clips.sh"
write_settings "$work" ""
echo 'return true' >"$work/init.js"
"$DRIVER" --config-home "$work/config" --timeout 60 "$work/init.js" >/dev/null
db=$(find "$work/config" -name tessel.db | head -1)
[ -n "$db" ] || { echo "no library made under $work/config"; exit 1; }
rm -f "$db"
[ -f "$work/tessel.db" ] || "$BENCH" "$work/tessel.db" "$(command -v sqlite3)" GetVideoList >/dev/null
cp "$work/tessel.db" "$db"

{
  echo "const SQLITE3 = $(command -v sqlite3 | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0, "utf8").trim()))')"
  echo "const DB = $(printf '%s' "$db" | node -e 'process.stdout.write(JSON.stringify(require("fs").readFileSync(0, "utf8")))')"
  echo "const RUNS = ${RUNS:-7}"
  echo "const CASES = $("$BENCH" --cases | node -e '
    const wanted = ["GetVideoList", "1 term", "2 terms", "3 terms"];
    const all = JSON.parse(require("fs").readFileSync(0, "utf8"));
    process.stdout.write(JSON.stringify(all.filter((c) => wanted.includes(c.name))));')"
  cat "$here/page_lists.js"
} >"$work/page.js"
echo "page, from the call to the array of records (load before: $(uptime | sed 's/.*load/load/'))"
"$DRIVER" --config-home "$work/config" --timeout 900 "$work/page.js" >"$work/page.json"
node -e '
const results = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const f = (v) => (v === undefined ? "-" : v.toFixed(1)).padStart(7);
console.log(`${"case".padEnd(14)} ${"rows".padStart(6)} ${"total".padStart(7)} ${"first".padStart(7)} ${"query".padStart(7)} ${"text".padStart(7)} ${"written".padStart(7)} ${"cross+parse".padStart(11)} ${"records".padStart(7)} ${"sqlite3".padStart(7)}   ratio`);
for (const r of results) {
  const m = r.medians;
  console.log(`${r.name.padEnd(14)} ${String(r.rows).padStart(6)} ${f(m.total)} ${f(m.first)} ${f(m.query)} ${f(m.text)} ${f(m.written)} ${f(m.crossing).padStart(11)} ${f(m.records)} ${f(m.sqlite3)}   ${(m.total / m.sqlite3).toFixed(2)}x`);
}
console.log("milliseconds, medians; first: to the first answer (a long list: its first piece); query and text: the back-end stages run one after the other, written: both as the program runs them (text in pieces while the rows are read); cross+parse is the bare call beyond them (pieces sent while the list is read overlap the query and text)");
console.log("goal <= 1.0x; bars: GetVideoList <= 2.0x, GetFilteredVideos with two terms <= 1.5x");
' "$work/page.json"
echo "load after: $(uptime)"
[[ $PARTS != *floor* ]] || run_floor
