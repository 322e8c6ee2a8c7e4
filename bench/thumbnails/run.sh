#!/usr/bin/env bash
# Pictures for N clips (default 1,000) made from nothing: our background pool
# (half the cores, nice 10) against ffmpegthumbnailer on the same clips at the
# same size (128 px, PNG, a tenth into the clip), both on the same cores. The
# clips are split into batches; each batch is done by both, in alternating
# order, each into an empty cache of its own. Prints the totals and the ratio.
#   bash bench/thumbnails/run.sh BUILD_DIR [N]
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
count=${2:-1000}
batch=100
bench=$(find "$BUILD_DIR" -name thumbnail_bench -type f -perm -u+x | head -1)
[ -n "$bench" ] || { cmake --build "$BUILD_DIR" --target thumbnail_bench; bench=$(find "$BUILD_DIR" -name thumbnail_bench -type f | head -1); }
command -v ffmpegthumbnailer >/dev/null || apt-get install -y ffmpegthumbnailer >/dev/null

work=$(mktemp -d /tmp/tessel-thumbnail-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources" "$work/clips"

# Twelve different clips, three per container, of 4 to 15 seconds; the
# library is made of copies of them under distinct names.
i=0
for size in 640x360 1280x720 480x640; do
  for ext in mp4 webm mkv avi; do
    seconds=$((4 + i))
    case $ext in
      mp4 | mkv) codec=(-c:v libx264 -preset veryfast -pix_fmt yuv420p) ;;
      webm) codec=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 800k) ;;
      avi) codec=(-c:v mpeg4 -q:v 5) ;;
    esac
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=duration=$seconds:size=$size:rate=25" \
      "${codec[@]}" "$work/sources/s$i.$ext"
    i=$((i + 1))
  done
done
sources=("$work"/sources/*)
for n in $(seq 1 "$count"); do
  source=${sources[$((n % ${#sources[@]}))]}
  cp "$source" "$work/clips/clip $n.${source##*.}"
done
cat "$work"/clips/* >/dev/null  # both read from the page cache

cores=$(taskset -pc $$ | sed 's/.*: //')
ours_total=0
theirs_total=0
names=()
while IFS= read -r -d '' file; do names+=("${file#$work/clips/}"); done < <(find "$work/clips" -type f -print0 | sort -z)

run_ours() {
  printf '%s\n' "$@" >"$work/list"
  rm -rf "$work/cache-ours"
  XDG_CACHE_HOME=$work/cache-ours taskset -c "$cores" "$bench" "$work/clips" "$work/list"
}
run_theirs() {
  rm -rf "$work/out-theirs"
  mkdir -p "$work/out-theirs"
  local start end k=0
  start=$(date +%s%N)
  for name in "$@"; do
    taskset -c "$cores" ffmpegthumbnailer -c png -s 128 -t 10 -i "$work/clips/$name" \
      -o "$work/out-theirs/$k.png" >/dev/null 2>&1 || true
    k=$((k + 1))
  done
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))"
}

echo "load before: $(uptime)"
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
echo "clips: ${#names[@]} in batches of $batch, cores $cores, our pool $(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1)) thread(s) at nice 10"
awk -v ours="$ours_total" -v theirs="$theirs_total" 'BEGIN {
  printf "ours %.0f ms   ffmpegthumbnailer %d ms   ratio %.2f (goal <= 1.0, bar <= 1.5)\n", ours, theirs, ours / theirs }'
