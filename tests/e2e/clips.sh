# Helpers for the prepare steps of window scenarios (sourced, not run).
# A prepare step gets the scenario's configuration home as $1.

# Writes a settings file that points the program at FOLDER, on a free
# loopback port so that scenarios running side by side do not collide.
# Usage: write_settings HOME FOLDER [LANGUAGE]
write_settings() {
  local home=$1 folder=$2 language=${3:-zh-CN}
  local dir=$home/config/brindlework/tesselview
  local port
  port=$(node -e "const s = require('net').createServer(); s.listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close() })")
  mkdir -p "$dir"
  cat >"$dir/config.yaml" <<YAML
language: "$language"
server:
    port: $port
videopath:
    path: "$folder"
YAML
}

# Makes a test-pattern clip with a sound track where the container takes one.
# Usage: make_clip FILE WIDTHxHEIGHT SECONDS
# The container follows FILE's extension: .mp4 (H.264/AAC), .webm (VP9/Opus),
# .mkv (H.264/AAC), .avi (MPEG-4 Part 2/MP3).
make_clip() {
  local file=$1 size=$2 seconds=$3
  local codecs
  case $file in
    *.mp4) codecs=(-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac) ;;
    *.webm) codecs=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a libopus) ;;
    *.mkv) codecs=(-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac) ;;
    *.avi) codecs=(-c:v mpeg4 -q:v 5 -c:a libmp3lame) ;;
    *) echo "make_clip: unknown container for $file" >&2; return 1 ;;
  esac
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "testsrc=duration=$seconds:size=$size:rate=25" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" \
    "${codecs[@]}" -shortest "$file"
}
