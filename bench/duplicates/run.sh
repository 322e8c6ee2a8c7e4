#!/usr/bin/env bash
# The search for identical clip files over 100,000 files of which 1,000 are
# copies, against find (sizes) + sha256sum (the files of shared sizes) on the
# same folder, same run, alternating rounds. Prints medians, the ratio, the
# reference command and the load average.
#   bash bench/duplicates/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/duplicate_bench"
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target duplicate_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
"$BENCH" "$work"
echo "load after: $(uptime)"
