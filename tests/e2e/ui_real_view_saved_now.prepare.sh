# Four clips, two of them with "beach" in their names.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1
clips=$home/clips
mkdir -p "$clips"
for name in "beach one" city "beach two" hill; do
  make_clip "$clips/$name.mp4" 320x240 1
done
write_settings "$home" "$clips" en
