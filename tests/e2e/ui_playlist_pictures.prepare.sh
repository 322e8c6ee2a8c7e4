# One clip per container, of different lengths and shapes, and one file that
# is no clip at all.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/a-h264-aac.mp4" 320x240 3
make_clip "$clips/b-vp9.webm" 640x360 5
make_clip "$clips/c-h264.mkv" 240x320 7
make_clip "$clips/d-mpeg4.avi" 320x240 65
head -c 20000 /dev/urandom >"$clips/e-broken.mp4"
write_settings "$1" "$clips" en
