#!/usr/bin/env bash
# The real program with XDG_CACHE_HOME set, under the display of the test
# run. WebKit (its sandbox among it) and the GL library keep their caches
# there. One that is relative, or names a file or a place under one, is
# replaced by $HOME/.cache after one dated note on standard error: the
# window shows the page, nothing lands in the working folder, the file is
# untouched, and SIGTERM ends the program with status 0. A usable absolute
# folder, missing yet, is made and used without a note.
set -u
program=$(realpath "$1")
here=$(dirname "$0")
source "$here/window_checks.sh"
begin_program_run
fail() { echo "FAIL ($case): $*"; [[ -f $work/stderr ]] && cat "$work/stderr"; exit 1; }

printf 'not a folder\n' >"$work/a-file"
stamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
# name | XDG_CACHE_HOME | the reason in the note ("" for no note)
cases=(
  "file|$work/a-file|mkdir $work/a-file: not a directory"
  "under a file|$work/a-file/cache|mkdir $work/a-file/cache: Not a directory"
  "relative|relative/cache|path in \$XDG_CACHE_HOME is relative"
  "usable, made|$work/own-cache/deeper|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case cache_home reason <<<"$entry"
  run=$work/run-${case// /-}
  mkdir -p "$run/home" "$run/cwd" "$run/runtime"
  chmod 700 "$run/runtime"
  # No session bus: each run opens its own window, beside other tests.
  (cd "$run/cwd" && exec env HOME="$run/home" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$cache_home" \
    XDG_RUNTIME_DIR="$run/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$run/no-bus" GTK_A11Y=none \
    "$program" >"$work/stdout" 2>"$work/stderr") &
  pid=$!
  window=$(wait_for_window "$pid")
  [[ -n $window ]] || fail "no window"
  wait_for_painted_page "$window" "$work/shot.png" || fail "the page was never painted"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the program ended"

  notes=$(grep -c 'XDG_CACHE_HOME' "$work/stderr")
  if [[ -n $reason ]]; then
    expected="ignoring \$XDG_CACHE_HOME ($reason): caches go to $run/home/.cache"
    grep -Eq "^$stamp " "$work/stderr" || fail "no dated lines"
    grep -qxF "$expected" <(sed -E "s|^$stamp ||" "$work/stderr") || fail "no note: $expected"
    [[ $notes -eq 1 ]] || fail "$notes lines name XDG_CACHE_HOME"
    [[ -n $(ls -A "$run/home/.cache" 2>/dev/null) ]] || fail "nothing in \$HOME/.cache"
  else
    [[ $notes -eq 0 ]] || fail "a note for a usable cache folder"
    [[ -n $(ls -A "$cache_home" 2>/dev/null) ]] || fail "nothing in $cache_home"
    [[ ! -e $run/home/.cache ]] || fail "\$HOME/.cache used beside a usable XDG_CACHE_HOME"
  fi
  [[ -z $(ls -A "$run/cwd") ]] || fail "left in the working folder: $(ls -A "$run/cwd")"
  [[ $(cat "$work/a-file") == 'not a folder' ]] || fail "the file was changed"

  kill -TERM "$pid"
  wait "$pid"
  status=$?
  pid=""
  [[ $status -eq 0 ]] || fail "exit status $status after SIGTERM"
done
echo "cache home passed"
