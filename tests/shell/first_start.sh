#!/usr/bin/env bash
# The real program under the display of the test run:
#  1. a first start with a fresh configuration home creates the data
#     directory, config.yaml with its defaults and tessel.db, opens a window
#     titled "tesselview", and ends with status 0 on SIGTERM (and SIGINT);
#  2. without a display it ends with a fatal line and status 1.
set -u
program=$1
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [[ -f $work/stderr ]] && cat "$work/stderr"; exit 1; }

for signal in TERM INT; do
  home=$work/$signal
  XDG_CONFIG_HOME=$home "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  window=""
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --all --pid "$pid" --name '^tesselview$' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || fail "no window titled tesselview appeared"
  data=$home/brindlework/tesselview
  [[ -d $data && -f $data/tessel.db ]] || fail "data directory or tessel.db missing"
  expected=$'language: zh-CN\nserver:\n    port: 19790\nvideopath:\n    path: ""'
  [[ $(cat "$data/config.yaml") == "$expected" ]] || fail "config.yaml: $(cat "$data/config.yaml")"
  [[ $(sqlite3 "$data/tessel.db" "select count(*) from sqlite_master where type='table' and name='videos'") == 1 ]] ||
    fail "no videos table"
  if [[ -n ${TESSEL_FIRST_START_SHOT:-} && $signal == TERM ]]; then
    sleep 2
    import -window "$window" "$TESSEL_FIRST_START_SHOT"
  fi
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  pid=""
  [[ $status -eq 0 ]] || fail "exit status $status after SIG$signal"
done

# No display: a fatal line, status 1, no window.
DISPLAY=:9999 XDG_CONFIG_HOME=$work/nodisplay "$program" >"$work/stdout" 2>"$work/stderr"
status=$?
[[ $status -eq 1 ]] || fail "exit status $status without a display"
grep -Eq '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} cannot open display: :9999$' "$work/stderr" ||
  fail "no fatal line for the missing display"
echo "first start passed"
