# A clip and its copy with the same bytes and the same file time, as a copy
# that keeps the time makes it; the copy's name sorts first.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/x.mp4" 160x90 1
cp -p "$clips/x.mp4" "$clips/x (copy).mp4"
write_settings "$1" "$clips" en
