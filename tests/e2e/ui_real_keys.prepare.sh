# Two clips told apart by their colours: the test pattern, and the same
# pattern tinted red. 16:9, so that the picture fills the player's width;
# ten minutes long (a minute looped without encoding again), so that no clip
# ends while a busy machine runs the scenario.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/plain.mp4" 480x270 60
ffmpeg -nostdin -loglevel error -y -i "$1/plain.mp4" \
  -vf 'colorchannelmixer=rr=1:gg=0.15:bb=0.15' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a copy \
  "$1/red.mp4"
ffmpeg -nostdin -loglevel error -y -stream_loop 9 -i "$1/plain.mp4" -c copy "$clips/a-plain.mp4"
ffmpeg -nostdin -loglevel error -y -stream_loop 9 -i "$1/red.mp4" -c copy "$clips/b-red.mp4"
write_settings "$1" "$clips" en
