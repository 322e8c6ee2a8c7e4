# An HEVC clip in Matroska, its middle one plain colour (where the player's
# loading spinner would show), a moving pattern in a corner.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
ffmpeg -nostdin -loglevel error -y \
  -f lavfi -i "color=c=0x2060c0:size=640x360:rate=25:duration=30" \
  -f lavfi -i "testsrc2=size=160x90:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=440:duration=30" \
  -filter_complex "[0][1]overlay=10:10" \
  -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p -c:a aac -shortest "$clips/harbour hevc.mkv"
write_settings "$1" "$clips" en
