#!/usr/bin/env bash
# "Add tag" on every clip of a library of 100,000 (after Ctrl+A) against the
# sqlite3 shell doing the same inserts in one transaction, same run,
# alternating rounds. Prints medians, the ratio and the load average.
#   bash bench/many/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/many_bench"
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target many_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
"$BENCH" "$work" "$(command -v sqlite3)"
echo "load after: $(uptime)"
