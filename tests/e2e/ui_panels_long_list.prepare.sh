# A folder of 600 empty files named as clips: enough rows for the playlist
# panel to draw only those in view. Nothing is played.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for i in $(seq -w 1 600); do : >"$clips/clip-$i.mp4"; done
write_settings "$1" "$clips"
