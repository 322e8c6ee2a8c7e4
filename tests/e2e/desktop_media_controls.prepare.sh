# Three clips, long enough to play on through every step of the scenario.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in alpha bravo charlie; do make_clip "$clips/$name.mp4" 160x120 20; done
write_settings "$1" "$clips" en
