# One clip of each container that carries subtitle tracks, the MKV also
# chapters; English.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_subtitled_clip "$clips/a-srt-ass-chapters.mkv" 320x240 30
make_subtitled_clip "$clips/b-mov-text.mp4" 320x240 30
make_subtitled_clip "$clips/c-webvtt.webm" 320x240 30
write_settings "$1" "$clips" en
