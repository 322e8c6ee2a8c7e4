# One 6-second clip, counted as played after 3 s of watching.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/counted.mp4" 160x120 6
write_settings "$1" "$clips" en
