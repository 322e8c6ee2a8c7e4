# A folder of 300 empty files named as clips; nothing is played.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for i in $(seq -w 1 300); do : >"$clips/clip-$i.mp4"; done
write_settings "$1" "$clips" en
