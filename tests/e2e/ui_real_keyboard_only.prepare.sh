# Sixty clips, one made by ffmpeg and copied under sixty names.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$clips/clip-01.mp4" 160x90 4
for i in $(seq -w 2 60); do
  cp "$clips/clip-01.mp4" "$clips/clip-$i.mp4"
  printf '%s' "$i" >>"$clips/clip-$i.mp4"
done
write_settings "$1" "$clips" en
