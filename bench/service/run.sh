#!/usr/bin/env bash
# Clip queries through the service registry (call to JSON text) side by side
# with `sqlite3 -json` running the same query on the same file. Prints
# medians and ratios.
#   bash bench/service/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/service_bench"
command -v sqlite3 >/dev/null || { echo "sqlite3 shell missing (apt-get install sqlite3)"; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target service_bench
WORK=$(mktemp -d /tmp/tessel-service-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" "$WORK/tessel.db" "$(command -v sqlite3)"
