# A clip, and a first run of the program in which the user rates it; the
# scenario itself is the second run on the same configuration home.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1 driver=$2
clips=$home/clips
mkdir -p "$clips"
make_clip "$clips/rated.mp4" 320x240 1
write_settings "$home" "$clips"
"$driver" --config-home "$home/config" --screenshot-dir "${TESSEL_E2E_SCREENSHOTS:-$home}" --timeout 60 \
  "$(dirname "$0")/steps/rate_clip.js"
