# One clip, 16:9 so that its picture fills the player's width, ten minutes
# long (a minute looped without encoding again), so that it does not end
# while a busy machine runs the scenario; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/plain.mp4" 480x270 60
ffmpeg -nostdin -loglevel error -y -stream_loop 9 -i "$1/plain.mp4" -c copy "$clips/a-plain.mp4"
write_settings "$1" "$clips" en
