# One clip to play.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/a.mp4" 320x240 30
write_settings "$1" "$clips" en
