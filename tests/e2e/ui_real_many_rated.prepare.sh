# Five clips long enough to stay current, the playlist in its pictures view (whose rows show stars).
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
for name in a-dune b-bay c-cliff d-delta e-estuary; do
  make_clip "$clips/$name.mp4" 160x90 30
done
write_settings "$1" "$clips" en
echo 'playlist_view: "pictures"' >>"$1/config/brindlework/tesselview/config.yaml"
