# Helpers for tests that run the real program and look at its window as X
# shows it. Source this file; it needs xdotool and ImageMagick.

# The program's window, once shown: PID [TRIES] -> window id ("" when none
# came within TRIES tenths of a second, 300 by default).
wait_for_window() {
  local window="" _
  for _ in $(seq "${2:-300}"); do
    window=$(xdotool search --onlyvisible --all --pid "$1" --name '^tesselview$' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.1
  done
  echo "$window"
}

# The share (0 to 1) of the window's pixels in its background colour
# #1B2636, which is all a window shows whose page is not painted: WINDOW FILE.
# Prints nothing when the window cannot be captured.
background_share() {
  # Without a window id, import would wait for a click on the screen.
  [[ -n $1 ]] || return 0
  import -window "$1" "$2" 2>/dev/null || return 0
  convert "$2" -alpha off -fuzz 2% -transparent '#1B2636' -alpha extract -negate \
    -format '%[fx:mean]' info: 2>/dev/null
}

# Whether FILE, a capture of the window, shows a painted page: less than
# 90 % background, and more than a few colours (text and icons; a window
# that nothing has drawn in yet has one or two).
shows_page() {
  local share colours
  share=$(convert "$1" -alpha off -fuzz 2% -transparent '#1B2636' -alpha extract -negate \
    -format '%[fx:mean]' info: 2>/dev/null)
  colours=$(convert "$1" -format '%k' info: 2>/dev/null)
  [[ -n $share && -n $colours ]] && awk -v s="$share" -v c="$colours" 'BEGIN { exit !(s < 0.9 && c > 16) }'
}

# Waits until the window shows a painted page: WINDOW FILE [TRIES]. Succeeds
# when it does; the last capture stays in FILE.
wait_for_painted_page() {
  local _
  [[ -n $1 ]] || return 1
  for _ in $(seq "${3:-300}"); do
    if import -window "$1" "$2" 2>/dev/null && shows_page "$2"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# One run of the real program in a work folder of its own: sets work (with a
# home and a private runtime folder) and pid, and on exit kills the program
# and removes the folder. fail MESSAGE prints the program's standard error.
begin_program_run() {
  work=$(mktemp -d)
  pid=""
  trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
}
fail() { echo "FAIL: $*"; grep -sv dconf "$work/stderr"; exit 1; }

# Starts PROGRAM in the background on the run's folders, without a session
# bus (it opens its own window beside other tests); sets pid.
start_program() {
  HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" GTK_A11Y=none "$1" \
    >"$work/stdout" 2>"$work/stderr" &
  pid=$!
}

# Pixels that differ between two captures: FILE FILE.
differing() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
