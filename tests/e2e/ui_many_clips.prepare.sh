# Four short clips to mark, tag and move to the Trash at once.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-sea b-harbour c-street d-forest; do
  make_clip "$clips/$name.mp4" 160x90 1
done
write_settings "$1" "$clips" en
