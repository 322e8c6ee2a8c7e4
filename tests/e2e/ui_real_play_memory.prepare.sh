# Three clips, and a first run of the program in which the user leaves the
# 2-minute clip at 50 s, watches the 8-second one, comes back to the long
# one and closes the window; the scenario itself is the second run.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1 driver=$2
clips=$home/clips
mkdir -p "$clips"
make_clip "$clips/a-long.mp4" 320x240 120
make_clip "$clips/b-short.mp4" 320x240 8
make_clip "$clips/c-fresh.mp4" 320x240 2
write_settings "$home" "$clips" en
"$driver" --config-home "$home/config" --screenshot-dir "${TESSEL_E2E_SCREENSHOTS:-$home}" --timeout 60 \
  "$(dirname "$0")/steps/leave_clips_part_way.js"
