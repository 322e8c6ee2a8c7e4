# A landscape clip and a clip filmed upright (taller than wide).
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/landscape.mp4" 320x180 2
make_clip "$clips/portrait.mp4" 180x320 2
write_settings "$1" "$clips"
