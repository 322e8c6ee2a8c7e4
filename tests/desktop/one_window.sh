#!/usr/bin/env bash
# One window per user, with the real program under the display of the test
# run:
#  1. on a private session bus (dbus-run-session), a second launch raises
#     and focuses the running window (minimised first) and ends with status
#     0 at once: still one window, settings and library untouched, no data
#     directory made for a second configuration home, nothing on its
#     standard output (the video server logs there);
#     beside a first process that does not answer (stopped), a later launch
#     ends with status 1 after a few seconds, with a line naming it;
#  2. with no session bus, each launch starts as before, after one dated
#     line on standard error that says it runs without a session bus.
set -u
program=$1
if [[ ${2:-} != --on-private-bus ]]; then
  # Part 1 runs inside a bus of its own; part 2 after it, with none. The
  # accessibility bus that a private session bus would start records its
  # address on the X display, which other tests share, and outlives the bus.
  GTK_A11Y=none dbus-run-session -- "$0" "$program" --on-private-bus || exit 1
  on_bus=no
else
  on_bus=yes
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.err; do [[ -f $log ]] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# A configuration home with its own free port, so that runs side by side
# do not collide.
make_home() {
  mkdir -p "$1/brindlework/tesselview"
  printf 'language: en\nserver:\n    port: %s\nvideopath:\n    path: ""\n' "$(free_port)" \
    >"$1/brindlework/tesselview/config.yaml"
}

wait_for_window() {  # PID -> window id
  local window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --all --pid "$1" --name '^tesselview$' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.1
  done
  echo "$window"
}

# Windows of these processes (other tests may show windows of their own).
windows() {
  local count=0 pid
  for pid in "$@"; do
    count=$((count + $(xdotool search --onlyvisible --all --pid "$pid" --name '^tesselview$' 2>/dev/null | wc -l)))
  done
  echo "$count"
}

# Names, sizes, times and contents of everything in the data directory.
fingerprint() {
  (cd "$1" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -print0 | sort -z |
    xargs -0 sha256sum)
}

if [[ $on_bus == yes ]]; then
  home=$work/home
  make_home "$home"
  XDG_CONFIG_HOME=$home "$program" >"$work/first.out" 2>"$work/first.err" &
  pids+=($!)
  first=$(wait_for_window "${pids[0]}")
  [[ -n $first ]] || fail "the first launch opened no window"
  data=$home/brindlework/tesselview
  for _ in $(seq 50); do [[ -f $data/tessel.db ]] && break; sleep 0.1; done
  sleep 1  # the start-up scan of an empty folder setting has nothing to write
  before=$(fingerprint "$data")

  # The window manager hands the focus on after the window is unmapped.
  xdotool windowminimize --sync "$first"
  for _ in $(seq 20); do
    [[ $(xdotool getactivewindow 2>/dev/null) != "$first" ]] && break
    sleep 0.1
  done
  [[ $(xdotool getactivewindow 2>/dev/null) != "$first" ]] || fail "the window kept the focus when minimised"

  for second_home in "$home" "$work/other-home"; do
    XDG_CONFIG_HOME=$second_home timeout 30 "$program" >"$work/second.out" 2>"$work/second.err"
    status=$?
    [[ $status -eq 0 ]] || fail "a second launch ended with status $status"
    [[ ! -s $work/second.out ]] || fail "a second launch wrote: $(cat "$work/second.out")"
  done
  [[ ! -e $work/other-home ]] || fail "a second launch made a data directory"

  active=""
  for _ in $(seq 50); do
    active=$(xdotool getactivewindow 2>/dev/null)
    [[ $active == "$first" ]] && break
    sleep 0.1
  done
  [[ $active == "$first" ]] || fail "the running window was not raised and focused (active: $active)"
  # Read once, the count came out wrong under load while the raised window
  # was still changing hands: it is read until it settles, for 5 s at most.
  count=0
  for _ in $(seq 50); do
    count=$(windows "${pids[0]}")
    [[ $count -eq 1 ]] && break
    sleep 0.1
  done
  [[ $count -eq 1 ]] || fail "$count windows after a second launch"
  kill -0 "${pids[0]}" 2>/dev/null || fail "the first process ended"
  [[ $(fingerprint "$data") == "$before" ]] || fail "the settings or the library changed"
  grep -q 'without a session bus' "$work/first.err" && fail "a start-up note about a missing bus on a bus"

  # A first process that does not answer (stopped here): a later launch
  # waits a few seconds, not GLib's 25, then ends with status 1 and a line
  # naming that process; the first goes on once it runs again.
  kill -STOP "${pids[0]}"
  XDG_CONFIG_HOME=$work/other-home timeout 20 "$program" >"$work/second.out" 2>"$work/second.err"
  status=$?
  kill -CONT "${pids[0]}"
  [[ $status -eq 1 ]] || fail "a launch beside a stopped first process ended with status $status"
  grep -Eq "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} tesselview is already running \(process ${pids[0]}\) but does not answer within 5 s: end it \(kill ${pids[0]}\) or wait for it, then launch again$" \
    "$work/second.err" || fail "no line naming the process that does not answer"
  [[ ! -e $work/other-home ]] || fail "a launch beside a stopped process made a data directory"
  [[ -n $(wait_for_window "${pids[0]}") && $(windows "${pids[0]}") -eq 1 ]] || fail "the first window after it ran again"
  [[ $(fingerprint "$data") == "$before" ]] || fail "the settings or the library changed"

  kill -TERM "${pids[0]}"
  wait "${pids[0]}"
  status=$?
  [[ $status -eq 0 ]] || fail "the first process ended with status $status"
  echo "one window on a session bus passed"
  exit 0
fi

# No session bus: the address names none (without an address GLib would
# start one through dbus-launch where dbus-x11 is installed), and there is no
# socket where GLib would look for one.
mkdir -m 700 "$work/runtime"
home=$work/home
make_home "$home"
for run in a b; do
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$home" \
    "$program" >"$work/$run.out" 2>"$work/$run.err" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  [[ -n $(wait_for_window "$pid") ]] || fail "a launch without a session bus opened no window"
done
[[ $(windows "${pids[@]}") -eq 2 ]] || fail "$(windows "${pids[@]}") windows for two launches without a session bus"
for run in a b; do
  notes=$(grep -Ec '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} running without a session bus' "$work/$run.err")
  [[ $notes -eq 1 ]] || fail "$notes start-up notes about the missing session bus"
done
for pid in "${pids[@]}"; do
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [[ $status -eq 0 ]] || fail "a process without a session bus ended with status $status"
done
pids=()
echo "one window passed"
