#!/usr/bin/env bash
# Runs every benchmark folder's run.sh in turn (bench/<part>/run.sh BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for script in "$root"/bench/*/run.sh; do
  [[ -e $script ]] || continue
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" "$build"
done
