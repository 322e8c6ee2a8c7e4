#!/usr/bin/env bash
# Runs one scenario with a fresh configuration home, which is removed
# afterwards. Screenshots go to $TESSEL_E2E_SCREENSHOTS when set, else into
# the temporary folder.
set -u
driver=$1
scenario=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
shots=${TESSEL_E2E_SCREENSHOTS:-$home/screenshots}
mkdir -p "$shots"
"$driver" --config-home "$home/config" --screenshot-dir "$shots" --timeout 60 "$scenario"
