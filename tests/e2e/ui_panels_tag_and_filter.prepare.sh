# Four short clips for tagging and filtering from the two side panels.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-sea b-harbour c-street d-forest; do
  make_clip "$clips/$name.mp4" 160x90 3
done
write_settings "$1" "$clips"
