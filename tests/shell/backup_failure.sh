#!/usr/bin/env bash
# The real program under the display of the test run, with a file named
# "backups" where the folder of the library's copies goes: the copy at
# start fails, and standard error tells it in one dated line; the program
# runs on (its window opens) and ends with status 0 on SIGTERM, the file in
# the way left as it was.
set -u
program=$1
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/stderr"; exit 1; }

data=$work/config/brindlework/tesselview
mkdir -p "$data"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'language: en\nserver:\n    port: %s\nvideopath:\n    path: ""\n' "$port" >"$data/config.yaml"
echo "in the way" >"$data/backups"
XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
line='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Library backup failed: cannot write in .*/backups: Not a directory$'
for _ in $(seq 300); do
  grep -qE "$line" "$work/stderr" && break
  sleep 0.1
done
grep -qE "$line" "$work/stderr" || fail "no line on standard error tells the failed copy"
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --all --pid "$pid" --name '^tesselview$' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || fail "no window"
[[ $(grep -cE "Library backup failed" "$work/stderr") -eq 1 ]] || fail "told more than once"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(cat "$data/backups") == "in the way" ]] || fail "the file in the way changed"
echo "ok: $(grep -E 'Library backup failed' "$work/stderr")"
