# A minute-long clip whose colour tells the time: a new hue every 6 s (red
# at 0 s, turning a tenth of the circle each step), with its time written
# on it, key frames every second.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "color=c=red:s=320x180:r=25:d=60" \
  -vf "hue=H=2*PI*floor(t/6)/10,drawtext=text='%{pts\:hms}':fontsize=24:fontcolor=white:x=10:y=10" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 "$clips/moments.mp4"
write_settings "$1" "$clips" en
