# Two short clips: the first ends and the second follows, then the list ends.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in first second; do make_clip "$clips/$name.mp4" 160x120 3; done
write_settings "$1" "$clips" en
