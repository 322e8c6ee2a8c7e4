#!/usr/bin/env bash
# Real input and real pixels for window scenarios: what a person's keyboard,
# pointer and eyes meet, through the X server rather than inside the page.
# Run by the driver (TesselTest.Command), so the program's window is the one
# its parent process shows. Screenshots go to $TESSEL_E2E_SHOTS.
#
#   x_window.sh key KEY...             presses keys on the focused window
#   x_window.sh move X Y               moves the pointer to window point X,Y
#   x_window.sh click X Y [COUNT]      moves there and clicks (COUNT times)
#   x_window.sh ctrl-click X Y         the same click with Ctrl held down
#   x_window.sh shift-click X Y        the same click with Shift held down
#   x_window.sh wheel X Y COUNT [up]   turns the wheel COUNT notches there
#                                      (down unless "up")
#   x_window.sh fill                   makes the window as large as the screen
#   x_window.sh destroy                destroys the window from outside, as a
#                                      forced close does
#   x_window.sh look NAME [X Y W H]    screenshot of the window as X shows
#                                      it, measured over the region (whole
#                                      window by default); prints JSON
set -euo pipefail
driver=$PPID
background='#1B2636'

# Finding the window walks the whole tree, which is slow next to a key or a
# click: the id found is kept for this driver and reused while X still
# shows that window as the driver's.
known_window=${TESSEL_E2E_SHOTS:-/tmp}/.window-$driver

window_id() {
  local id
  if [[ -r $known_window ]]; then
    id=$(<"$known_window")
    if [[ $(xdotool getwindowpid "$id" 2>/dev/null) == "$driver" ]] &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return
    fi
  fi
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --pid "$driver" 2>/dev/null | tail -1 || true)
    [[ -n $id ]] && { echo "$id" >"$known_window"; echo "$id"; return; }
    sleep 0.1
  done
  echo "no visible window of process $driver" >&2
  exit 1
}

# Keys go to the focused window, as from a keyboard: bring ours to the front.
focus() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
}

id=$(window_id)
command=$1
shift
case $command in
  key)
    focus "$id"
    xdotool key --clearmodifiers "$@"
    ;;
  move)
    xdotool mousemove --window "$id" "$1" "$2"
    ;;
  click)
    focus "$id"
    xdotool mousemove --window "$id" "$1" "$2" click --repeat "${3:-1}" --delay 80 1
    ;;
  ctrl-click)
    focus "$id"
    xdotool mousemove --window "$id" "$1" "$2" keydown ctrl click 1 keyup ctrl
    ;;
  shift-click)
    focus "$id"
    xdotool mousemove --window "$id" "$1" "$2" keydown shift click 1 keyup shift
    ;;
  wheel)
    focus "$id"
    button=5
    [[ ${4:-down} == up ]] && button=4
    xdotool mousemove --window "$id" "$1" "$2" click --repeat "$3" --delay 30 "$button"
    ;;
  fill)
    xdotool windowsize --sync "$id" 100% 100%
    ;;
  destroy)
    xdotool windowclose "$id"
    ;;
  look)
    name=$1
    shot=$TESSEL_E2E_SHOTS/$name.png
    timeout 20 import -window "$id" "$shot"
    crop=()
    [[ $# -ge 5 ]] && crop=(-crop "$4x$5+$2+$3" +repage)
    # One pass over the region: its colourfulness, its mean colour, then the
    # pixels that differ from the window's background. A shot with no colour
    # is stored as grey: read as RGB, the background fill stays a colour.
    read -r chroma mean w h differing < <(convert "$shot" -type TrueColor "${crop[@]}" -precision 12 \
      \( +clone -colorspace HCL -channel G -separate +channel -format '%[fx:mean] ' -write info: +delete \) \
      \( +clone -resize 1x1\! -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)] ' -write info: +delete \) \
      \( +clone -fill "$background" -colorize 100 \) -metric AE -fuzz 3% -compare \
      -format '%w %h %[distortion]\n' info:)
    printf '{"shot":"%s","width":%d,"height":%d,"backgroundShare":%s,"chroma":%s,"mean":[%s]}\n' \
      "$shot" "$w" "$h" "$(awk -v d="${differing%% *}" -v n=$((w * h)) 'BEGIN { printf "%.4f", 1 - d / n }')" "$chroma" "$mean"
    ;;
  *)
    echo "x_window.sh: unknown command $command" >&2
    exit 64
    ;;
esac
