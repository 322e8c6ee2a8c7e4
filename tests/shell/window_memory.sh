#!/usr/bin/env bash
# The real program under the display of the test run, its window driven
# through X, started four times on one settings file:
#  1. a first start opens at 1024x768 and writes the five-line file; the
#     window is resized and moved, and Ctrl+Q, pressed while the first
#     start's settings dialog is open, ends the program with status 0 and
#     keeps the window's size and place in config.yaml;
#  2. the next start opens at that size and place; Ctrl+Q with the page
#     focused (dialog closed, a click in the page) after maximizing keeps
#     maximized: true and the size from before;
#  3. the next start opens maximized;
#  4. a place off every monitor written in the file is not used: the window
#     opens on the screen.
# Screenshots of each start go to $TESSEL_WINDOW_MEMORY_SHOTS when it is set.
set -u
program=$(realpath "$1")
source "$(dirname "$0")/window_checks.sh"
begin_program_run
settings=$work/config/brindlework/tesselview/config.yaml

start() {
  start_program "$program"
  window=$(wait_for_window "$pid")
  [[ -n $window ]] || fail "no window"
  wait_for_painted_page "$window" "$work/shot.png" || fail "the page was never painted"
  if [[ -n ${TESSEL_WINDOW_MEMORY_SHOTS:-} ]]; then
    mkdir -p "$TESSEL_WINDOW_MEMORY_SHOTS"
    cp "$work/shot.png" "$TESSEL_WINDOW_MEMORY_SHOTS/start-$1.png"
  fi
}

# X, Y (the window's top-left corner on the screen, inside the frame),
# WIDTH and HEIGHT of the window as X reports them.
geometry() {
  local info
  info=$(xwininfo -id "$window")
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

quit_with_ctrl_q() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+q
  local _
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
  wait "$pid"
  local status=$?
  pid=""
  [[ $status -eq 0 ]] || fail "exit status $status after Ctrl+Q"
}

# The value of KEY under window: in the settings file.
saved() { sed -n "/^window:/,/^[^ ]/s/^    $1: *//p" "$settings"; }

# 1. First start.
start 1
[[ $(cat "$settings") == $'language: zh-CN\nserver:\n    port: 19790\nvideopath:\n    path: ""' ]] ||
  fail "first start's file: $(cat "$settings")"
geometry
[[ $WIDTH == 1024 && $HEIGHT == 768 ]] || fail "first start at ${WIDTH}x$HEIGHT"
xdotool windowsize --sync "$window" 900 600
xdotool windowmove --sync "$window" 137 91
sleep 0.5
geometry
first_x=$X first_y=$Y
[[ $WIDTH == 900 && $HEIGHT == 600 ]] || fail "resized to ${WIDTH}x$HEIGHT"
quit_with_ctrl_q
[[ $(saved width) == 900 && $(saved height) == 600 && $(saved maximized) == false ]] ||
  fail "kept after the first start: $(cat "$settings")"
[[ -n $(saved x) && -n $(saved y) ]] || fail "no place kept: $(cat "$settings")"
kept_x=$(saved x) kept_y=$(saved y)
grep -q '^language: zh-CN$' "$settings" || fail "the settings lost their language"

# 2. The window comes back where it was, at its size.
start 2
geometry
[[ $WIDTH == 900 && $HEIGHT == 600 ]] || fail "second start at ${WIDTH}x$HEIGHT"
[[ $X == "$first_x" && $Y == "$first_y" ]] || fail "second start at $X,$Y, not $first_x,$first_y"
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers Escape
sleep 0.5
xdotool mousemove --window "$window" 450 250 click 1
sleep 0.3
# A double click on the title bar maximizes, as openbox has it.
geometry
read -r _ _ frame_top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
xdotool mousemove $((X + WIDTH / 2)) $((Y - frame_top / 2)) click --repeat 2 --delay 80 1
sleep 1
geometry
[[ $WIDTH -gt 900 && $HEIGHT -gt 600 ]] || fail "not maximized: ${WIDTH}x$HEIGHT"
quit_with_ctrl_q
[[ $(saved maximized) == true && $(saved width) == 900 && $(saved height) == 600 ]] ||
  fail "kept after maximizing: $(cat "$settings")"
[[ $(saved x) == "$kept_x" && $(saved y) == "$kept_y" ]] || fail "a maximized window moved the place kept"

# 3. Maximized again.
start 3
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "third start not maximized"
quit_with_ctrl_q

# 4. A place off every monitor is not used.
sed -i -e 's/^    x: .*/    x: 6000/' -e 's/^    y: .*/    y: 5000/' -e 's/^    maximized: .*/    maximized: false/' "$settings"
start 4
geometry
read -r screen_width screen_height < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[[ $X -ge 0 && $Y -ge 0 && $((X + 64)) -le $screen_width && $((Y + 64)) -le $screen_height ]] ||
  fail "a window off the screen: $X,$Y on ${screen_width}x$screen_height"
[[ $WIDTH == 900 && $HEIGHT == 600 ]] || fail "fourth start at ${WIDTH}x$HEIGHT"
quit_with_ctrl_q
echo "window memory passed"
