#!/usr/bin/env bash
# 1,000 clips moved to the Trash (one MoveVideosToTrash) into a Trash that
# already holds 10,000 files, against the same move into an empty Trash,
# same run, alternating rounds. Prints medians, the ratio and the load
# average.
#   bash bench/trash/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/trash_bench"
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target trash_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
"$BENCH" "$work" "${TRASH_BENCH_ROUNDS:-3}"
echo "load after: $(uptime)"
