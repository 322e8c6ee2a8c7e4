# One clip, long enough to go on playing through fullscreen and the boss screen.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/meeting.mp4" 320x240 20
write_settings "$1" "$clips"
