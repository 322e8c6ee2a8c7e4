# Fourteen clips: in the titles view their rows just fit the list, the last
# ones where the action bar lies once rows are marked.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/clip-01.mp4" 160x90 1
for i in $(seq -w 2 14); do
  cp "$clips/clip-01.mp4" "$clips/clip-$i.mp4"
  printf '%s' "$i" >>"$clips/clip-$i.mp4"
done
write_settings "$1" "$clips" en
