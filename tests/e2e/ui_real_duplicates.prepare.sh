# Two identical clips in two folders, and a third of the same size whose
# bytes differ in the middle.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips/copies"
make_clip "$clips/a-sea.mp4" 160x90 1
cp "$clips/a-sea.mp4" "$clips/copies/b-sea.mp4"
cp "$clips/a-sea.mp4" "$clips/c-other.mp4"
size=$(stat -c %s "$clips/c-other.mp4")
printf 'x' | dd of="$clips/c-other.mp4" bs=1 seek=$((size / 2)) conv=notrunc status=none
write_settings "$1" "$clips" en
