#!/usr/bin/env bash
# The real program under the display of the test run, its page's web process
# killed (kill -9) twice: each time a dated line on standard error says so,
# a new web process takes the page, the window shows the page again, and
# the page answers the real keyboard (Escape closes the settings dialog of a
# first start, which X's picture of the window shows). SIGTERM then ends the
# program with status 0.
set -u
program=$(realpath "$1")
source "$(dirname "$0")/window_checks.sh"
begin_program_run

descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
web_process() {
  local each
  for each in $(descendants "$pid"); do
    [[ $(cat "/proc/$each/comm" 2>/dev/null) == WebKitWebProces ]] && echo "$each"
  done | head -1
}

start_program "$program"
window=$(wait_for_window "$pid")
[[ -n $window ]] || fail "no window"
stamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'

for round in 1 2; do
  wait_for_painted_page "$window" "$work/before.png" || fail "round $round: the page was never painted"
  sleep 2  # the settings dialog's opening animation
  old=$(web_process)
  [[ -n $old ]] || fail "round $round: no web process"
  kill -KILL "$old"
  for _ in $(seq 150); do
    [[ $(grep -Ec "^$stamp the page's web process crashed or was killed: the page loads again" "$work/stderr") -ge $round ]] && break
    sleep 0.1
  done
  [[ $(grep -Ec "^$stamp the page's web process crashed or was killed: the page loads again" "$work/stderr") -eq $round ]] ||
    fail "round $round: no line about the web process"
  new=""
  for _ in $(seq 150); do
    new=$(web_process)
    [[ -n $new && $new != "$old" ]] && break
    sleep 0.1
  done
  [[ -n $new && $new != "$old" ]] || fail "round $round: no new web process"
  wait_for_painted_page "$window" "$work/again.png" || fail "round $round: the page did not come back"
  sleep 2
  import -window "$window" "$work/dialog.png"
  xdotool windowactivate --sync "$window" key --clearmodifiers Escape
  changed=0
  for _ in $(seq 50); do
    import -window "$window" "$work/after.png"
    changed=$(differing "$work/dialog.png" "$work/after.png")
    [[ ${changed:-0} -gt 5000 ]] && break
    sleep 0.1
  done
  [[ ${changed:-0} -gt 5000 ]] || fail "round $round: Escape changed $changed pixels of the window"
  shows_page "$work/after.png" || fail "round $round: no page after Escape"
  kill -0 "$pid" 2>/dev/null || fail "round $round: the program ended"
done
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[[ $status -eq 0 ]] || fail "exit status $status after SIGTERM"
echo "web process ends passed"
