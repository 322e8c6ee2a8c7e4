# A first start with no settings at all (no clip folder), run here on a home
# of its own; the scenario itself starts on an empty clip folder. Both in
# Simplified Chinese, the default.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1 driver=$2
"$driver" --config-home "$home/first/config" --screenshot-dir "${TESSEL_E2E_SCREENSHOTS:-$home}" --timeout 60 \
  "$(dirname "$0")/steps/empty_player_no_folder.js"
mkdir -p "$home/clips"
# A file the scanner does not take for a clip.
echo 'not a clip' >"$home/clips/notes.txt"
write_settings "$home" "$home/clips"
