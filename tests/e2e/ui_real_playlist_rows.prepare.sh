# 300 clips for the playlist's rows: three short clips of 1, 2 and 3 seconds,
# each copied under 100 names. Most titles wrap onto two lines of the panel,
# some are short, some Chinese or Japanese; 24 have "sunset" in them.
# Copies of the same bytes are duplicates to the library, which is no matter
# here.
set -eu
source "$(dirname "$0")/clips.sh"
clips=$1/clips
mkdir -p "$clips"
work=$1/made
mkdir -p "$work"
for seconds in 1 2 3; do
  make_clip "$work/$seconds.mp4" 64x48 "$seconds"
done
for i in $(seq 1 300); do
  n=$(printf '%03d' "$i")
  if ((i % 12 == 5 && i <= 288)); then
    name="sunset over the harbour seen from the old lighthouse, take $n"
  elif ((i % 10 == 3)); then
    name="傍晚在海边散步的很长很长的一段记录，第${n}段"
  elif ((i % 10 == 7)); then
    name="夕方の海辺を歩く長い散歩の記録、その$n"
  elif ((i % 4 == 0)); then
    name="clip $n"
  else
    name="a long evening walk along the river bank and the bridge, part $n"
  fi
  cp "$work/$((i % 3 + 1)).mp4" "$clips/$name.mp4"
done
write_settings "$1" "$clips" en
