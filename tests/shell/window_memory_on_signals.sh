#!/usr/bin/env bash
# The window's size and place are kept while the program runs, not only when
# the user closes the window: for each of SIGTERM (a session that ends) and
# SIGKILL (a crash), the window is resized and moved through X, the program
# is given time to keep them and then ended by the signal, and the next start
# opens the window at that size and place as X reports them.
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
}

# X, Y (the window's top-left corner inside the frame), WIDTH and HEIGHT of
# the window as X reports them.
geometry() {
  local info
  info=$(xwininfo -id "$window")
  X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# The value of KEY under window: in the settings file.
saved() { sed -n "/^window:/,/^[^ ]/s/^    $1: *//p" "$settings" 2>/dev/null; }

end_with() {
  kill -"$1" "$pid"
  wait "$pid" 2>/dev/null
  pid=""
}

start
# SIGNAL WIDTH HEIGHT X Y: the size and frame place given before the signal.
for step in "TERM 880 610 141 97" "KILL 760 540 233 158"; do
  read -r signal width height x y <<<"$step"
  xdotool windowsize --sync "$window" "$width" "$height"
  xdotool windowmove --sync "$window" "$x" "$y"
  geometry
  [[ $WIDTH == "$width" && $HEIGHT == "$height" ]] || fail "resized to ${WIDTH}x$HEIGHT, not ${width}x$height"
  moved_x=$X moved_y=$Y
  # Kept a moment after the last change; poll rather than guess how long.
  for _ in $(seq 100); do
    [[ $(saved width) == "$width" && $(saved height) == "$height" ]] && break
    sleep 0.1
  done
  end_with "$signal"
  start
  geometry
  [[ $WIDTH == "$width" && $HEIGHT == "$height" ]] ||
    fail "after SIG$signal the window opened at ${WIDTH}x$HEIGHT, not ${width}x$height"
  [[ $X == "$moved_x" && $Y == "$moved_y" ]] ||
    fail "after SIG$signal the window opened at $X,$Y, not $moved_x,$moved_y"
done
end_with TERM
echo "window memory on signals passed"
