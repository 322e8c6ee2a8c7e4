# Two short clips: enough for the panel's rows and the control bar.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/harbour.mp4" 160x90 1
make_clip "$clips/street.mp4" 160x90 1
write_settings "$1" "$clips" en
