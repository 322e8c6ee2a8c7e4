# A clip of high bit rate (noise does not compress), larger than what the
# player reads ahead, so that a paused player leaves its connection unread.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
ffmpeg -nostdin -loglevel error -y \
  -f lavfi -i "testsrc2=duration=40:size=640x360:rate=25" \
  -vf "noise=alls=60:allf=t" -c:v libx264 -preset ultrafast -crf 8 -pix_fmt yuv420p \
  "$clips/noisy.mp4"
write_settings "$1" "$clips"
