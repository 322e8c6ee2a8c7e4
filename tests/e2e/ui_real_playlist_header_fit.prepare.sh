# One short clip: the panel's header and search row are what is looked at.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/harbour.mp4" 160x90 1
write_settings "$1" "$clips" en
