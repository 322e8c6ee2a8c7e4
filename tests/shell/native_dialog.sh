#!/usr/bin/env bash
# Answers the program's native start-up dialog as a person does, through X:
#
#   native_dialog.sh TITLE MARK SHOT ANSWER...
#
# waits (up to 90 s) for a visible window titled TITLE (the dialog's
# heading) of a process whose command line or environment holds MARK, takes
# X's picture of it into SHOT, finds the suggested button on the picture
# (GTK's blue, #3584e4), then answers:
#   suggested      a real click on the middle of that button
#   key KEY...     real keys (xdotool names: Tab, Return)
# Prints "seen TITLE", "button WxH+X+Y" and "answered"; status 1 when no such
# window came or the picture shows no suggested button.
set -euo pipefail
title=$1 mark=$2 shot=$3
shift 3

holds_mark() {  # PID
  local pid=$1
  [[ -r /proc/$pid/cmdline ]] || return 1
  tr '\0' '\n' </proc/"$pid"/cmdline | grep -qF -- "$mark" && return 0
  tr '\0' '\n' </proc/"$pid"/environ 2>/dev/null | grep -qF -- "$mark"
}

id=""
for _ in $(seq 900); do
  for candidate in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true); do
    pid=$(xdotool getwindowpid "$candidate" 2>/dev/null || true)
    if [[ -n $pid ]] && holds_mark "$pid"; then
      id=$candidate
      break 2
    fi
  done
  sleep 0.1
done
[[ -n $id ]] || { echo "no window titled \"$title\" came"; exit 1; }
echo "seen $title"

# The picture as X shows it, once GTK has drawn the buttons.
button=""
for _ in $(seq 50); do
  timeout 20 import -window "$id" "$shot"
  read -r w h x y < <(convert "$shot" -fuzz 12% -fill black +opaque '#3584e4' \
    -fill white -opaque '#3584e4' -trim -format '%w %h %X %Y\n' info: 2>/dev/null)
  if ((w > 40 && h > 15)); then
    button="$w $h ${x#+} ${y#+}"
    break
  fi
  sleep 0.2
done
[[ -n $button ]] || { echo "no suggested button on X's picture of the dialog"; exit 1; }
read -r w h x y <<<"$button"
echo "button ${w}x${h}+${x}+${y}"

xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
case $1 in
  suggested)
    xdotool mousemove --window "$id" $((x + w / 2)) $((y + h / 2)) click 1
    ;;
  key)
    shift
    for key in "$@"; do
      xdotool key --clearmodifiers "$key"
      sleep 0.2
    done
    ;;
esac
echo "answered"
