#!/usr/bin/env bash
# A copy of a library of 100,000 clips and 1,000,000 plays as the program
# takes it, against sqlite3's .backup and quick_check on the same file, same
# run, alternating rounds. Prints medians, the ratios, the reference command
# and the load average.
#   bash bench/backup/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/backup_bench"
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target backup_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
"$BENCH" "$work"
echo "load after: $(uptime)"
