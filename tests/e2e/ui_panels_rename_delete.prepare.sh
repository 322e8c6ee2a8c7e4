# One short clip, to carry tags through a category's renaming and deletion.
set -eu
source "$(dirname "$0")/clips.sh"
# Silent clips: the web view lets a script start playback without sound
# only, and these scenarios make clips current by script clicks.
silent_clip() {
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=duration=$3:size=$2:rate=25" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -an "$1"
}
clips=$1/clips
mkdir -p "$clips"
silent_clip "$clips/harbour.mp4" 160x90 1
write_settings "$1" "$clips"
