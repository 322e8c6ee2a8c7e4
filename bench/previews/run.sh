#!/usr/bin/env bash
# Preview sheets for N clips (default 200) of 1 to 10 minutes, four
# containers, 360p to 1080p, made from nothing: our pool (one thread at
# nice 10, key frames only, in the picture child) against
# `ffmpeg -skip_frame nokey` making the same sheet (the key frame at or
# before each moment, 160 px wide, tiled 10 a row) on the same cores. The
# clips are split into batches; each batch is done by both, in alternating
# order. Then one 10-minute 720p clip alone, with its ffmpeg figure beside it.
# ffmpeg runs at the same nice level as our pool's thread (10), so that a
# busy machine slows both alike. Prints the totals, the ratios, the command
# and the load.
#   bash bench/previews/run.sh BUILD_DIR [N] [SHORTEST_S] [LONGEST_S]
# PREVIEW_BENCH_SOURCES=FOLDER keeps the generated clips there between runs.
# PREVIEW_BENCH_FFMPEG_NICE=N runs ffmpeg at another nice level instead.
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
count=${2:-200}
shortest=${3:-60}
longest=${4:-600}
batch=20
bench=$(find "$BUILD_DIR" -name preview_bench -type f -perm -u+x | head -1)
[ -n "$bench" ] || { cmake --build "$BUILD_DIR" --target preview_bench tesselview-thumbnailer; bench=$(find "$BUILD_DIR" -name preview_bench -type f | head -1); }

# The nice level of the pool's thread (media/pictures/clip_previews.cpp).
pool_nice=10
ffmpeg_nice=${PREVIEW_BENCH_FFMPEG_NICE:-$pool_nice}
work=$(mktemp -d /tmp/tessel-preview-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
sources_dir=${PREVIEW_BENCH_SOURCES:-$work/sources}
mkdir -p "$sources_dir/$shortest-$longest" "$work/clips"

# Eight different clips, two per container, from SHORTEST_S to LONGEST_S
# seconds and 360p to 1080p, key frames every 2 s as cameras and encoders
# commonly write them; the library is made of copies under distinct names.
sizes=(640x360 1280x720 1920x1080 854x480 1280x720 640x360 1920x1080 1280x720)
exts=(mp4 webm mkv avi mkv mp4 avi webm)
for i in "${!sizes[@]}"; do
  seconds=$((shortest + (longest - shortest) * i / 7))
  ext=${exts[$i]}
  case $ext in
    mp4 | mkv) codec=(-c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -g 50) ;;
    webm) codec=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 600k -g 50) ;;
    avi) codec=(-c:v mpeg4 -q:v 8 -g 50) ;;
  esac
  source=$sources_dir/$shortest-$longest/s$i.$ext
  [ -s "$source" ] && continue
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=duration=$seconds:size=${sizes[$i]}:rate=25" \
    "${codec[@]}" "$source.part.$ext"
  mv "$source.part.$ext" "$source"
done
sources=("$sources_dir/$shortest-$longest"/s*)
for n in $(seq 1 "$count"); do
  source=${sources[$((n % ${#sources[@]}))]}
  cp "$source" "$work/clips/clip $n.${source##*.}"
done
cat "$work"/clips/* >/dev/null  # both read from the page cache

cores=$(taskset -pc $$ | sed 's/.*: //')
names=()
while IFS= read -r -d '' file; do names+=("${file#$work/clips/}"); done < <(find "$work/clips" -type f -print0 | sort -z)

run_ours() {
  printf '%s\n' "$@" >"$work/list"
  rm -rf "$work/cache-ours"
  XDG_CACHE_HOME=$work/cache-ours taskset -c "$cores" "$bench" "$work/clips" "$work/list"
}
# The same moments as ours: as many as previewMoments gives for the length
# (media/pictures/preview_moments.cpp), the key frame at or before each.
moments_for() {
  awk -v d="$1" 'BEGIN { n = int(d / 0.2); c = (d / 10 > 50) ? int(d / 10 + 0.999999) : 50;
    if (c > n) c = n; if (c > 100) c = 100; if (c < 1) c = 1; print c }'
}
ffmpeg_sheet() {
  local clip=$1 out=$2 duration count rows
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")
  count=$(moments_for "$duration")
  rows=$(((count + 9) / 10))
  taskset -c "$cores" nice -n "$((ffmpeg_nice - $(nice)))" ffmpeg -nostdin -loglevel error -y -skip_frame nokey -i "$clip" \
    -vf "fps=$count/$duration:round=down,scale=160:-2,tile=10x$rows" -frames:v 1 -q:v 4 "$out"
}
run_theirs() {
  rm -rf "$work/out-theirs"
  mkdir -p "$work/out-theirs"
  local start end k=0
  start=$(date +%s%N)
  for name in "$@"; do
    ffmpeg_sheet "$work/clips/$name" "$work/out-theirs/$k.jpg" || true
    k=$((k + 1))
  done
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))"
}

echo "command: bash bench/previews/run.sh $BUILD_DIR $count $shortest $longest"
echo "load before: $(uptime)"
echo "priority: our pool's thread at nice $pool_nice, ffmpeg at nice $ffmpeg_nice"
ours_total=0
theirs_total=0
for ((first = 0; first < ${#names[@]}; first += batch)); do
  part=("${names[@]:first:batch}")
  if (((first / batch) % 2 == 0)); then
    read -r ours ready failed < <(run_ours "${part[@]}")
    theirs=$(run_theirs "${part[@]}")
  else
    theirs=$(run_theirs "${part[@]}")
    read -r ours ready failed < <(run_ours "${part[@]}")
  fi
  [ "$failed" = 0 ] || echo "batch at $first: $failed clips failed" >&2
  ours_total=$(awk -v a="$ours_total" -v b="$ours" 'BEGIN { printf "%.1f", a + b }')
  theirs_total=$((theirs_total + theirs))
done
echo "load after:  $(uptime)"
echo "clips: ${#names[@]} of ${shortest}-${longest} s in batches of $batch, cores $cores"
awk -v ours="$ours_total" -v theirs="$theirs_total" 'BEGIN {
  printf "sheets: ours %.0f ms   ffmpeg -skip_frame nokey %d ms   ratio %.2f (goal <= 1.0, bar <= 1.5)\n", ours, theirs, ours / theirs }'

# One 10-minute 720p clip, three times each, interleaved: the time from
# asking to a ready sheet.
long=$sources_dir/long-720p.mp4
if [ ! -s "$long" ]; then
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=duration=600:size=1280x720:rate=25" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 "$long.part.mp4"
  mv "$long.part.mp4" "$long"
fi
cp "$long" "$work/clips/long 720p.mp4"
cat "$work/clips/long 720p.mp4" >/dev/null
for round in 1 2 3; do
  read -r ours _ _ < <(run_ours "long 720p.mp4")
  theirs=$(run_theirs "long 720p.mp4")
  echo "10-minute 720p clip, round $round: ours ${ours} ms   ffmpeg ${theirs} ms   ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
done
echo "load at the end: $(uptime)"
