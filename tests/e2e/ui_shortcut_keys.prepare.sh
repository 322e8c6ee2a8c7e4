# Two clips, long enough to play through the key presses; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-first b-second; do
  make_clip "$clips/$name.mp4" 160x90 30
done
write_settings "$1" "$clips" en
