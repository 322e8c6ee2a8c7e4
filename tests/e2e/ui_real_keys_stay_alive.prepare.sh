# A library of 300 clips: one short test pattern under 300 names.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/pattern.mp4" 160x90 30
for i in $(seq -w 1 300); do cp "$1/pattern.mp4" "$clips/clip-$i.mp4"; done
write_settings "$1" "$clips" en
