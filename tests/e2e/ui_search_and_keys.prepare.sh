# Six clips, four of which have "beach" in their name in one case or another
# (one only in its folder's name); the interface starts in English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips/Beach trip"
for name in a-beach-dawn b-city-noon c-BEACH-night d-forest e-harbour; do
  make_clip "$clips/$name.mp4" 160x90 20
done
make_clip "$clips/Beach trip/f-sunset.mp4" 160x90 20
write_settings "$1" "$clips" en
