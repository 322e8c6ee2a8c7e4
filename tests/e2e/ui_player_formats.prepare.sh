# Four short clips, one per container the program plays.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/a-h264-aac.mp4" 320x240 2
make_clip "$clips/b-vp9.webm" 320x240 2
make_clip "$clips/c-h264.mkv" 320x240 2
make_clip "$clips/d-mpeg4.avi" 320x240 2
write_settings "$1" "$clips"
