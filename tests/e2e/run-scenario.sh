#!/usr/bin/env bash
# Runs one scenario with a fresh configuration home, which is removed
# afterwards. Screenshots go to $TESSEL_E2E_SCREENSHOTS when set, else into
# the temporary folder. A scenario NAME.js may come with NAME.prepare.sh,
# run first as `bash NAME.prepare.sh HOME DRIVER` to put files (clips, a
# settings file) into the configuration home or to run the driver before.
set -u
driver=$1
scenario=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shots=${TESSEL_E2E_SCREENSHOTS:-$home/screenshots}
mkdir -p "$shots"
prepare=${scenario%.js}.prepare.sh
if [[ -f $prepare ]]; then
  TESSEL_E2E_SCREENSHOTS=$shots bash "$prepare" "$home" "$driver" || {
    echo "prepare step failed: $prepare" >&2
    exit 1
  }
fi
"$driver" --config-home "$home/config" --screenshot-dir "$shots" --timeout 60 "$scenario"
