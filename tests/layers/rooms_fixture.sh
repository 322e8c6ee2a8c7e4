#!/usr/bin/env bash
# The layer check on a small tree: includes that go the wrong way between
# folders and between rooms are named; those that go the right way pass.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
put() { mkdir -p "$tree/$(dirname "$1")" && printf '#include "%s"\n' "$2" >"$tree/$1"; }

put media/serving/route.cpp media/pictures/cache.h        # allowed
put media/pictures/cache.cpp media/serving/route.h        # against the rooms
put media/clip_url.cpp media/scanning/walk.h              # against the rooms
put app/shell/window.cpp app/desktop/hooks.h              # allowed
put app/desktop/hooks.cpp app/shell/window.h              # against the rooms
put app/page_channel/channel.cpp app/service/service.h    # against the rooms
put app/app_parts.cpp app/shell/window.h                  # allowed
put store/videos.cpp media/clip_url.h                     # against the layers

if output=$(bash "$check" "$tree"); then
  echo "the check passed a tree with wrong includes:"; echo "$output"; exit 1
fi
expected=(
  "media/pictures/cache.cpp:1: includes media/serving/route.h: media/pictures/ may not use media/serving/"
  "media/clip_url.cpp:1: includes media/scanning/walk.h: media/ may not use media/scanning/"
  "app/desktop/hooks.cpp:1: includes app/shell/window.h: app/desktop/ may not use app/shell/"
  "app/page_channel/channel.cpp:1: includes app/service/service.h: app/page_channel/ may not use app/service/"
  "store/videos.cpp:1: includes media/clip_url.h: store/ may not use media/"
)
for line in "${expected[@]}"; do
  grep -qxF "  $line" <<<"$output" || { echo "not named: $line"; echo "$output"; exit 1; }
done
problems=$(sed -n '/^Against the layers:/,$p' <<<"$output" | grep -c '^  ')
[[ $problems -eq ${#expected[@]} ]] || { echo "expected ${#expected[@]} problems, got $problems:"; echo "$output"; exit 1; }
echo "ok"
