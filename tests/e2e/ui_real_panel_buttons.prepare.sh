# Two long clips told apart by their colours: the test pattern, and the same
# pattern tinted red. 16:9, so that the picture fills the player's width.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/a-plain.mp4" 480x270 120
ffmpeg -nostdin -loglevel error -y -i "$clips/a-plain.mp4" \
  -vf 'colorchannelmixer=rr=1:gg=0.15:bb=0.15' -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a copy \
  "$clips/b-red.mp4"
write_settings "$1" "$clips" en
