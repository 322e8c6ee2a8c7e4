# Three clips to move to the Trash and back, one language after another.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-reef b-lagoon c-atoll; do
  make_clip "$clips/$name.mp4" 160x90 1
done
write_settings "$1" "$clips" en
