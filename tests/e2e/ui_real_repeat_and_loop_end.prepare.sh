# Two short wide clips, so that their ends come soon; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-first b-second; do
  make_clip "$clips/$name.mp4" 640x200 5
done
write_settings "$1" "$clips" en
