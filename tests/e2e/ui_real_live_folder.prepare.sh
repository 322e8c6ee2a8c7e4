# Three clips in the folder, and a fourth beside it to be copied in while
# the window is open.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/arrival.mp4" 320x180 2
for name in alpha bravo charlie; do cp "$1/arrival.mp4" "$clips/$name.mp4"; done
write_settings "$1" "$clips" en
