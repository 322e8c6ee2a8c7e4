# A library of 1,000 playable clips: hard links to one real clip, so the
# folder is made in a moment and any row can play.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/source.mp4" 320x180 60
for i in $(seq -w 1 1000); do ln "$1/source.mp4" "$clips/clip-$i.mp4"; done
write_settings "$1" "$clips" en
