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

# Makes a test-pattern clip that carries subtitle tracks, as clips from real
# folders do; the tracks follow the container's rules. A cue every second.
# Usage: make_subtitled_clip FILE WIDTHxHEIGHT SECONDS
#   .mkv  H.264/AAC, an SRT and an ASS track, and two chapters
#   .mp4  H.264/AAC and a mov_text track
#   .webm VP9/Opus and a WebVTT track
make_subtitled_clip() {
  local file=$1 size=$2 seconds=$3
  local work
  work=$(mktemp -d)
  local i
  for ((i = 0; i < seconds; i++)); do
    printf '%d\n00:00:%02d,000 --> 00:00:%02d,900\nLine %d\n\n' $((i + 1)) "$i" "$i" "$i"
  done >"$work/a.srt"
  {
    printf '[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n'
    printf '[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment, MarginL, MarginR, MarginV\n'
    printf 'Style: Default,Sans,20,&H00FFFFFF,0,0,2,10,10,10\n\n'
    printf '[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n'
    for ((i = 0; i < seconds; i++)); do
      printf 'Dialogue: 0,0:00:%02d.00,0:00:%02d.90,Default,,0,0,0,,Zeile %d\n' "$i" "$i" "$i"
    done
  } >"$work/b.ass"
  local half=$((seconds * 500))
  printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=%d\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Two\n' \
    "$half" "$half" $((seconds * 1000)) >"$work/chapters.txt"
  local source=(-f lavfi -i "testsrc=duration=$seconds:size=$size:rate=25"
    -f lavfi -i "sine=frequency=440:duration=$seconds")
  local status=0
  case $file in
    *.mkv)
      ffmpeg -nostdin -loglevel error -y "${source[@]}" -i "$work/a.srt" -i "$work/b.ass" \
        -i "$work/chapters.txt" -map 0 -map 1 -map 2 -map 3 -map_chapters 4 \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -c:s:0 srt -c:s:1 ass \
        -shortest "$file" || status=$? ;;
    *.mp4)
      ffmpeg -nostdin -loglevel error -y "${source[@]}" -i "$work/a.srt" -map 0 -map 1 -map 2 \
        -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -c:s mov_text \
        -shortest "$file" || status=$? ;;
    *.webm)
      ffmpeg -nostdin -loglevel error -y "${source[@]}" -i "$work/a.srt" -map 0 -map 1 -map 2 \
        -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p -c:a libopus -c:s webvtt \
        -shortest "$file" || status=$? ;;
    *) echo "make_subtitled_clip: no subtitle tracks in $file" >&2; status=1 ;;
  esac
  rm -rf "$work"
  return "$status"
}
