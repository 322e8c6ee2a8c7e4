#!/usr/bin/env bash
# Start-up and memory, side by side with the players already on the machine:
#   - our start-up timeline, from exec: window mapped, web process up, the
#     page's first script, app mounted, first paint, control bar painted,
#     clip list (1,000 clips) loaded;
#   - Celluloid's and mpv's time from exec to their first video frame on a
#     720p H.264 clip, interleaved with ours, ROUNDS rounds (default 7);
#   - in the same rounds, the floor under ours: a bare GTK window with a
#     WebKit view tuned as ours, painting a one-line page in the bar's colour;
#   - the PSS of the whole process tree: ours idle with 1,000 clips and ours
#     playing the 720p clip, beside Celluloid and mpv playing it, and the
#     bare WebKit window idle and playing the clip in a page of its own.
# Prints medians with their spread (min-max) and ratios of medians.
#   bash bench/startup/run.sh BUILD_DIR
# PARTS=startup or PARTS=memory runs one half; RESULTS_DIR keeps the raw
# measurements. Celluloid and mpv are installed when missing; they are
# references only.
# Needs a display: uses $DISPLAY when set, else starts its own Xvfb + openbox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
BUILD_DIR=$(realpath "${1:-build}")
ROUNDS=${ROUNDS:-7}
MEMORY_ROUNDS=${MEMORY_ROUNDS:-3}
PARTS=${PARTS:-startup memory}

for tool in celluloid mpv; do
  command -v $tool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $tool >/dev/null
done
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
PROGRAM="$BUILD_DIR/tesselview"
DRIVER="$BUILD_DIR/tessel-e2e"
WATCH="$BUILD_DIR/first_frame_watch"
BARE="$BUILD_DIR/bare_web_window"
[ -x "$PROGRAM" ] && [ -x "$DRIVER" ] && [ -x "$WATCH" ] && [ -x "$BARE" ] ||
  cmake --build "$BUILD_DIR" --target tesselview tessel-e2e first_frame_watch bare_web_window >/dev/null

source "$(dirname "$0")/../display.sh"
start_bench_work startup
start_display_unless_set

# The clip folder: one 720p H.264/AAC clip and 1,000 links to a small one.
# shellcheck source=../../tests/e2e/clips.sh
source "$root/tests/e2e/clips.sh"
mkdir -p "$work/clips"
make_clip "$work/clips/clip-720p.mp4" 1280x720 30
make_clip "$work/small.mp4" 320x240 1
for i in $(seq -w 1 1000); do ln "$work/small.mp4" "$work/clips/clip-$i.mp4"; done
write_settings "$work" "$work/clips" en
export XDG_CONFIG_HOME=$work/config
# Every program starts with its own empty settings (Celluloid's and mpv's too).
export HOME=$work/home
mkdir -p "$HOME"
"$DRIVER" --config-home "$XDG_CONFIG_HOME" --timeout 180 "$here/wait_for_library.js" >/dev/null

CLIP=$work/clips/clip-720p.mp4
BAR=2c2c2c # the control bar's ground
ours() { "$WATCH" --bar $BAR --helper WebKitWebProces --timeout 60 -- sh -c "exec '$PROGRAM' >/dev/null 2>&1"; }
ours_marks() {
  "$WATCH" --bar $BAR --timeout 60 --wait-exit -- \
    sh -c "exec '$DRIVER' --config-home '$XDG_CONFIG_HOME' '$here/timeline.js' >'$work/marks.json' 2>/dev/null"
}
bare() { "$WATCH" --bar $BAR --helper WebKitWebProces --timeout 60 -- sh -c "exec '$BARE' >/dev/null 2>&1"; }
celluloid_run() { "$WATCH" --video --timeout 60 "$@" -- sh -c "exec celluloid '$CLIP' >/dev/null 2>&1"; }
mpv_run() { "$WATCH" --video --timeout 60 "$@" -- sh -c "exec mpv --no-config --force-window=no '$CLIP' >/dev/null 2>&1"; }
ours_playing() {
  "$WATCH" --video --timeout 90 "$@" -- \
    sh -c "exec '$DRIVER' --config-home '$XDG_CONFIG_HOME' --timeout 120 '$here/play_720p.js' >/dev/null 2>&1"
}

echo "load before: $(uptime)"
: >"$work/startup.jsonl"
: >"$work/memory.jsonl"
if [[ $PARTS == *startup* ]]; then
for round in $(seq 1 "$ROUNDS"); do
  # Each round starts with a different player, so none always goes first.
  order=(ours celluloid mpv marks bare)
  shift_by=$(((round - 1) % 5))
  order=("${order[@]:shift_by}" "${order[@]:0:shift_by}")
  for who in "${order[@]}"; do
    case $who in
      ours) echo "{\"who\": \"ours\", \"run\": $(ours)}" ;;
      celluloid) echo "{\"who\": \"celluloid\", \"run\": $(celluloid_run)}" ;;
      mpv) echo "{\"who\": \"mpv\", \"run\": $(mpv_run)}" ;;
      bare) echo "{\"who\": \"bare\", \"run\": $(bare)}" ;;
      # The driver's last line is the scenario's answer (log lines come first).
      marks) run=$(ours_marks) && echo "{\"who\": \"marks\", \"run\": $run, \"page\": $(tail -n 1 "$work/marks.json")}" ;;
    esac >>"$work/startup.jsonl"
    sleep 0.5
  done
done
echo "load after start-up runs: $(uptime)"
fi

if [[ $PARTS == *memory* ]]; then
# The bare window's page that only plays the clip, muted (there is no sound
# card here for any player), from a loopback web server as ours streams it.
cat >"$work/clips/play.html" <<EOF
<!doctype html><html><body style="margin:0;background:#000"><video src="clip-720p.mp4" autoplay muted loop style="width:100%;height:100vh"></video></body></html>
EOF
play_port=$((20000 + RANDOM % 20000))
python3 -m http.server "$play_port" --bind 127.0.0.1 --directory "$work/clips" >/dev/null 2>&1 & pids+=($!)
for round in $(seq 1 "$MEMORY_ROUNDS"); do
  echo "{\"who\": \"ours idle\", \"run\": $("$WATCH" --bar $BAR --pss-after 5 --timeout 60 -- sh -c "exec '$PROGRAM' >/dev/null 2>&1")}" >>"$work/memory.jsonl"
  echo "{\"who\": \"ours playing\", \"run\": $(ours_playing --pss-after 5)}" >>"$work/memory.jsonl"
  echo "{\"who\": \"bare WebKit idle\", \"run\": $("$WATCH" --bar $BAR --pss-after 5 --timeout 60 -- sh -c "exec '$BARE' >/dev/null 2>&1")}" >>"$work/memory.jsonl"
  echo "{\"who\": \"bare WebKit playing\", \"run\": $("$WATCH" --video --pss-after 5 --timeout 60 -- sh -c "exec '$BARE' 'http://127.0.0.1:$play_port/play.html' >/dev/null 2>&1")}" >>"$work/memory.jsonl"
  echo "{\"who\": \"celluloid playing\", \"run\": $(celluloid_run --pss-after 5)}" >>"$work/memory.jsonl"
  echo "{\"who\": \"mpv playing\", \"run\": $(mpv_run --pss-after 5)}" >>"$work/memory.jsonl"
done
echo "load after memory runs: $(uptime)"
fi

# RESULTS_DIR keeps the raw measurements (one JSON object a line).
[ -z "${RESULTS_DIR:-}" ] || { mkdir -p "$RESULTS_DIR" && cp "$work"/*.jsonl "$RESULTS_DIR"/; }
node "$here/report.mjs" "$work/startup.jsonl" "$work/memory.jsonl"
