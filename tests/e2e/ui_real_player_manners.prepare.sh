# One wide clip (16:5, so that black bands lie above and below the picture
# in the player) three minutes long, in a subfolder, with a long title.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips/trips/harbour"
make_clip "$1/wide.mp4" 640x200 30
ffmpeg -nostdin -loglevel error -y -stream_loop 5 -i "$1/wide.mp4" -c copy \
  "$clips/trips/harbour/An evening walk along the harbour front while the lamps come on one after another and the boats knock softly against the pier.mp4"
write_settings "$1" "$clips" en
