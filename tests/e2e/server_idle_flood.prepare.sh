# One clip to play while the clip server is flooded.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/clip.mp4" 320x240 3
write_settings "$1" "$clips"
