# A clip folder, and beside it a folder whose name is not UTF-8 (Latin-1
# bytes, as an old archive may leave them) holding a clip.
set -eu
source "$(dirname "$0")/clips.sh"
mkdir -p "$1/clips" "$1/$(printf 'caf\xe9 \xff')"
make_clip "$1/clips/beach.mp4" 160x120 2
make_clip "$1/$(printf 'caf\xe9 \xff')/harbour.mp4" 160x120 2
write_settings "$1" "$1/clips" en
