# One clip among 700 long-named empty clip files, with a small disk
# (a 160 KiB tmpfs) under the library, which the start-up scan fills.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
make_clip "$1/arrival.mp4" 320x180 2
cp "$1/arrival.mp4" "$clips/alpha.mp4"
long=$(printf 'x%.0s' $(seq 1 200))
for i in $(seq 1 700); do : >"$clips/filler $i $long.mp4"; done
data=$1/config/brindlework/tesselview
mkdir -p "$data"
mount -t tmpfs -o size=160k tmpfs "$data"
write_settings "$1" "$clips" en
