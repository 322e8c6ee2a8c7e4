# Three clips; none is chosen at start.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/one.mp4" 160x120 6
cp "$clips/one.mp4" "$clips/two.mp4"
printf 2 >>"$clips/two.mp4"
cp "$clips/one.mp4" "$clips/three.mp4"
printf 3 >>"$clips/three.mp4"
write_settings "$1" "$clips" en
