#!/usr/bin/env bash
# Runs one scenario with a fresh configuration home, which is removed
# afterwards. Screenshots go to $TESSEL_E2E_SCREENSHOTS when set, else into
# the temporary folder. A scenario NAME.js may come with NAME.prepare.sh,
# run first as `bash NAME.prepare.sh HOME DRIVER` to put files (clips, a
# settings file) into the configuration home or to run the driver before.
# A scenario whose text has the line "// Runs on a private session bus" runs
# inside dbus-run-session (see desktop-session.sh).
set -u
driver=$1
scenario=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shots=${TESSEL_E2E_SCREENSHOTS:-$home/screenshots}
mkdir -p "$shots"
# Real input and pixels (x_window.sh) find themselves and the shots here.
export TESSEL_E2E_DIR=$(cd "$(dirname "$0")" && pwd) TESSEL_E2E_SHOTS=$shots
prepare=${scenario%.js}.prepare.sh
if [[ -f $prepare ]]; then
  TESSEL_E2E_SCREENSHOTS=$shots bash "$prepare" "$home" "$driver" || {
    echo "prepare step failed: $prepare" >&2
    exit 1
  }
fi
# A scenario that moves files to the desktop's Trash says "// Trash in its
# own home": HOME, and with it GIO's Trash, is then a folder of the
# temporary home, never the user's.
if grep -q '^// Trash in its own home' "$scenario"; then
  export HOME=$home/home XDG_DATA_HOME=$home/home/.local/share
  mkdir -p "$XDG_DATA_HOME"
fi
# A scenario may ask for more time than 60 s with a line "// Timeout: S".
seconds=$(sed -n 's|^// Timeout: \([0-9][0-9]*\)$|\1|p' "$scenario" | head -1)
run=("$driver" --config-home "$home/config" --screenshot-dir "$shots" --timeout "${seconds:-60}" "$scenario")
# A scenario that says so runs on a private session bus of its own, with a
# stand-in for the session manager; its NAME.after.sh then checks what the
# stand-in saw, as `bash NAME.after.sh SESSION_LOG`.
if grep -q '^// Runs on a private session bus' "$scenario"; then
  log=$home/session-manager.log
  dbus-run-session -- "$(dirname "$0")/desktop-session.sh" "$log" "${run[@]}" || exit 1
  after=${scenario%.js}.after.sh
  if [[ -f $after ]]; then
    bash "$after" "$log" || {
      echo "after step failed: $after" >&2
      exit 1
    }
  fi
  exit 0
fi
"${run[@]}"
