# Two wide clips (16:5, so that black bands lie above and below the picture
# in the player), long enough for a few loops; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-first b-second; do
  make_clip "$clips/$name.mp4" 640x200 30
done
write_settings "$1" "$clips" en
