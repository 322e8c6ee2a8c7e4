# Four clips and a first run of the program in which the user tags two of
# them "Beach", filters by that tag, sorts by title in reverse and saves that
# as a view, all with the real pointer and keyboard; the scenario itself is
# the second run on the same configuration home.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1 driver=$2
clips=$home/clips
mkdir -p "$clips"
for name in "beach one" city "beach two" hill; do
  make_clip "$clips/$name.mp4" 320x240 1
done
write_settings "$home" "$clips" en
"$driver" --config-home "$home/config" --screenshot-dir "${TESSEL_E2E_SCREENSHOTS:-$home}" --timeout 60 \
  "$(dirname "$0")/steps/save_view.js"
