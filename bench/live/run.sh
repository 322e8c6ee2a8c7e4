#!/usr/bin/env bash
# The watched folder at 100,000 clips in 2,000 folders, each figure beside a
# reference measured in the same run, taking turns:
# - watch set-up: its time against `find` listing the same folders, and the
#   memory it takes (a process without the watch takes none);
# - a clip copied in: from its close to its row in the library;
# - the first scan, which now also records each file's size, against today's
#   first scan (TODAY_BENCH: media_bench of a build without the watch,
#   default /work/main/build/media_bench);
# - a rescan after 1,000 files were renamed while the program was closed:
#   every renamed clip keeps its row.
#   bash bench/live/run.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/live_bench"
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target live_bench
TODAY=${TODAY_BENCH:-/work/main/build/media_bench}
WORK=$(mktemp -d "${SCAN_TMPDIR:-/var/tmp}/tessel-live-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
seconds_of() { local a b; a=$(date +%s.%N); "$@" > /dev/null; b=$(date +%s.%N); python3 -c "print(f'{$b - $a:.3f}')"; }

echo "== in $WORK ($(df --output=fstype "$WORK" | tail -1)); load: $(uptime)"
# 100,000 small clip files (4 KiB of their own bytes each), 50 per folder,
# 2,000 folders in 20 groups.
python3 - "$WORK/tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(100000):
    rel = f"d{i // 5000:03d}/e{(i // 50) % 100}/clip{i:06d}.mp4"
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(i.to_bytes(4, "big") * 1024)
PY
find "$WORK/tree" > /dev/null
echo "folders: $(find "$WORK/tree" -type d | wc -l), clips: $(find "$WORK/tree" -type f | wc -l)"

echo "== watch set-up (3 rounds, taking turns with find -type d)"
W=(); M=(); F=()
for _ in 1 2 3; do
    read -r s kib all < <("$BENCH" watch "$WORK/tree"); W+=("$s"); M+=("$kib")
    F+=("$(seconds_of find "$WORK/tree" -type d)")
done
echo "watch ${W[*]} s (every folder: $all), find ${F[*]} s; median ratio $(ratio "$(median "${W[@]}")" "$(median "${F[@]}")"); memory $(median "${M[@]}") KiB more than without the watch (targets <= 1 s, <= 32768 KiB)"

echo "== first scan: with sizes (ours) and today's (3 rounds, taking turns)"
OURS=(); THEIRS=()
for _ in 1 2 3; do
    rm -f "$WORK"/*.db*
    OURS+=("$("$BENCH" scan "$WORK/tree" "$WORK/ours.db")")
    THEIRS+=("$("$TODAY" scan "$WORK/tree" "$WORK/today.db")")
done
echo "ours ${OURS[*]} s, today's ${THEIRS[*]} s; median ratio $(ratio "$(median "${OURS[@]}")" "$(median "${THEIRS[@]}")") (target <= 1.2)"
echo "the pass after it (lengths, fingerprints; in the background): $("$BENCH" facts "$WORK/tree" "$WORK/ours.db") s"

echo "== a clip copied in, 100,000 clips in the library: close to row (median of 5)"
echo "$("$BENCH" copy-in "$WORK/tree" "$WORK/ours.db") ms (target <= 2000, with the page's list load on top)"

echo "== 1,000 files renamed while closed, then a rescan"
read -r playable_before rows_before < <("$BENCH" playable "$WORK/ours.db")
python3 - "$WORK/tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(0, 100000, 100):
    old = os.path.join(root, f"d{i // 5000:03d}/e{(i // 50) % 100}/clip{i:06d}.mp4")
    os.rename(old, old[:-4] + "-renamed.mp4")
PY
S=$("$BENCH" scan "$WORK/tree" "$WORK/ours.db")
read -r playable rows < <("$BENCH" playable "$WORK/ours.db")
echo "rescan ${S} s: rows $rows_before -> $rows, playable $playable_before -> $playable (every renamed clip kept its row when both stay the same)"
echo "load after: $(uptime)"

# The same copy in the real window: from its close to its row painted.
bash "$(dirname "$0")/painted_row.sh" "$BUILD_DIR"
