# A clip folder with one clip, and a second folder (with a space in its name)
# to drop on the window.
set -eu
source "$(dirname "$0")/clips.sh"
mkdir -p "$1/clips" "$1/more clips"
make_clip "$1/clips/beach.mp4" 160x120 2
make_clip "$1/more clips/harbour.mp4" 160x120 2
write_settings "$1" "$1/clips" en
