# Two clips, long enough to be playing while the panels are photographed; the
# interface starts in English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/harbour-at-dawn.mp4" 320x180 20
make_clip "$clips/street-market.mp4" 320x180 2
write_settings "$1" "$clips" en
