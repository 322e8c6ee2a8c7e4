#!/usr/bin/env bash
# Runs a command inside a private session bus (run it under dbus-run-session)
# with a stand-in for the session manager that logs Inhibit and Uninhibit to
# $TESSEL_E2E_SESSION_LOG. Ends with the command's status.
# Usage: desktop-session.sh LOG COMMAND...
set -u
here=$(cd "$(dirname "$0")" && pwd)
export TESSEL_E2E_SESSION_LOG=$1
shift
# The accessibility bus that a private session bus would start records its
# address on the X display, which other tests share, and outlives this bus.
export GTK_A11Y=none
: >"$TESSEL_E2E_SESSION_LOG"
# Debian's python3 holds dbusmock, whatever python3 comes first on PATH.
/usr/bin/python3 -m dbusmock --session --template "$here/session_manager_standin.py" \
  -l "$TESSEL_E2E_SESSION_LOG" >/dev/null 2>&1 &
standin=$!
trap 'kill "$standin" 2>/dev/null; wait "$standin" 2>/dev/null' EXIT
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.gnome.SessionManager 2>/dev/null |
    grep -q true && break
  sleep 0.1
done
"$@"
