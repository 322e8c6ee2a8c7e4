# Two long clips; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/a.mp4" 320x240 60
make_clip "$clips/b.mkv" 320x240 60
write_settings "$1" "$clips" en
