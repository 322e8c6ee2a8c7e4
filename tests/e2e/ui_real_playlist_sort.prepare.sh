# Three clips whose titles sort otherwise than they were added: by title,
# "alpha" comes first and "clip 9" before "clip 10"; by length the other way
# round.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/clip 10.mp4" 320x240 6
make_clip "$clips/clip 9.mp4" 320x240 14
make_clip "$clips/alpha.mp4" 320x240 20
write_settings "$1" "$clips" en
