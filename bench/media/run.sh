#!/usr/bin/env bash
# Clip server and scanner benchmarks, each side by side with its reference
# measured in the same run: nginx (sendfile on) for serving; for scanning,
# the same inserts in one transaction by the sqlite3 shell, and `find`.
# Prints ratios.
#   bash bench/media/run.sh BUILD_DIR
# PARTS=serve or PARTS=scan runs one half; BENCH_TMPDIR puts the serving
# files elsewhere, SCAN_TMPDIR the scan's (default /var/tmp: a real disk).
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/media_bench"
LOAD="$BUILD_DIR/media_load_client"
[ -x "$BENCH" ] && [ -x "$LOAD" ] || cmake --build "$BUILD_DIR" --target media_bench media_load_client

PARTS=${PARTS:-serve scan}
if [[ $PARTS == *serve* ]]; then
  command -v nginx >/dev/null || apt-get install -y nginx-light >/dev/null
fi
WORK=$(mktemp -d "${BENCH_TMPDIR:-/tmp}/tessel-media-bench-XXXXXX")
PIDS=()
cleanup() { for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$1) 2>/dev/null && return; sleep 0.1; done; exit 1; }
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }
rss_kib() { awk '/VmRSS/ {print $2}' /proc/$1/status; }

# --- Serving -------------------------------------------------------------
if [[ $PARTS == *serve* ]]; then
mkdir -p "$WORK/clips" "$WORK/nginx"
head -c 1G /dev/urandom > "$WORK/clips/big.mp4"
SIZE=$(stat -c %s "$WORK/clips/big.mp4")

OURS=$(free_port)
"$BENCH" server "$WORK/clips" "$OURS" > "$WORK/server.log" & PIDS+=($!)
SERVER_PID=$!
NGINX=$(free_port)
cat > "$WORK/nginx/nginx.conf" <<CONF
daemon off;
user root;
worker_processes 2;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  types { video/mp4 mp4; }
  server {
    listen 127.0.0.1:$NGINX;
    location /video/ { alias $WORK/clips/; }
  }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" & PIDS+=($!)
wait_port "$OURS"; wait_port "$NGINX"
cat "$WORK/clips/big.mp4" > /dev/null  # warm the page cache for both

echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== 1 GiB file fetched whole (best of 3, ours and nginx taking turns)"
T_OURS=0; T_NGINX=0
for _ in 1 2 3; do
    v=$("$LOAD" whole "$OURS" /video/big.mp4 | cut -d' ' -f1); T_OURS=$(python3 -c "print(max($T_OURS,$v))")
    v=$("$LOAD" whole "$NGINX" /video/big.mp4 | cut -d' ' -f1); T_NGINX=$(python3 -c "print(max($T_NGINX,$v))")
done
echo "ours $T_OURS MiB/s, nginx $T_NGINX MiB/s, ratio $(ratio "$T_OURS" "$T_NGINX") (target >= 0.9)"

# Three rounds of 2000 ranges each, ours and nginx taking turns; the median
# of the three rounds' figures stands.
median3() { python3 -c "import sys; print(sorted(map(float, sys.argv[1:]))[1])" "$@"; }
for CONNS in 4 32; do
    echo "== 2000 random 1 MiB ranges over $CONNS connections (3 rounds, taking turns)"
    MO=(); PO=(); MN=(); PN=()
    for _ in 1 2 3; do
        read -r m p < <("$LOAD" ranges "$OURS" /video/big.mp4 "$SIZE" 2000 "$CONNS"); MO+=("$m"); PO+=("$p")
        read -r m p < <("$LOAD" ranges "$NGINX" /video/big.mp4 "$SIZE" 2000 "$CONNS"); MN+=("$m"); PN+=("$p")
    done
    MED_O=$(median3 "${MO[@]}"); P99_O=$(median3 "${PO[@]}"); MED_N=$(median3 "${MN[@]}"); P99_N=$(median3 "${PN[@]}")
    echo "median ours ${MED_O}us nginx ${MED_N}us ratio $(ratio "$MED_O" "$MED_N"); p99 ours ${P99_O}us nginx ${P99_N}us ratio $(ratio "$P99_O" "$P99_N") (target <= 1.25)"
done

echo "== 32 clients streaming different ranges, 4 GiB in all"
RSS_BEFORE=$(rss_kib "$SERVER_PID")
ERR_O=$("$LOAD" streams "$OURS" /video/big.mp4 "$SIZE" 32 $((4 << 30)))
RSS_AFTER=$(rss_kib "$SERVER_PID")
ERR_N=$("$LOAD" streams "$NGINX" /video/big.mp4 "$SIZE" 32 $((4 << 30)))
echo "errors ours $ERR_O nginx $ERR_N; our RSS grew $(( (RSS_AFTER - RSS_BEFORE) / 1024 )) MiB ($RSS_BEFORE -> $RSS_AFTER KiB; target < 16 MiB)"
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$WORK/clips/big.mp4"
fi

# --- Scanning ------------------------------------------------------------
# On the machine's normal file system, where a commit waits for the disk: a
# tmpfs would hide what batching the writes is for.
[[ $PARTS == *scan* ]] || exit 0
SCAN_WORK=$(mktemp -d "${SCAN_TMPDIR:-/var/tmp}/tessel-scan-bench-XXXXXX")
trap 'cleanup; rm -rf "$SCAN_WORK"' EXIT
echo "== scans in $SCAN_WORK ($(df --output=fstype "$SCAN_WORK" | tail -1)); load: $(uptime)"
make_tree() {  # $1 folder, $2 number of empty clips, 100 per folder, 2 levels
    python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
with open(root + ".sql", "w") as sql:
    sql.write("BEGIN;\n")
    for i in range(count):
        rel = f"d{i // 1000:03d}/e{(i // 100) % 10}/clip{i:06d}.mp4"
        os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
        open(os.path.join(root, rel), "w").close()
        sql.write("INSERT INTO videos (title, file_path, created_at, updated_at) VALUES "
                  f"('clip{i:06d}', '{rel}', strftime('%s', 'now'), strftime('%s', 'now'));\n")
    sql.write("COMMIT;\n")
PY
}
seconds_of() {  # runs the command, prints its wall time in seconds
    local a b; a=$(date +%s.%N); "$@" > /dev/null; b=$(date +%s.%N)
    python3 -c "print(f'{$b - $a:.3f}')"
}
reference() {  # $1 SQL file, $2 fresh database: the same inserts in one transaction
    "$BENCH" tables "$2"
    seconds_of sqlite3 "$2" ".read $1"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for N in 10000 100000; do
    echo "== scan of $N empty clip files"
    make_tree "$SCAN_WORK/tree$N" "$N"
    find "$SCAN_WORK/tree$N" > /dev/null
    firsts=(); rescans=(); refs=()
    # Our first scan, the reference and our rescan take turns, three rounds.
    for round in 1 2 3; do
        rm -f "$SCAN_WORK"/*.db "$SCAN_WORK"/*.db-journal
        firsts+=("$("$BENCH" scan "$SCAN_WORK/tree$N" "$SCAN_WORK/ours.db")")
        refs+=("$(reference "$SCAN_WORK/tree$N.sql" "$SCAN_WORK/ref.db")")
        rescans+=("$("$BENCH" scan "$SCAN_WORK/tree$N" "$SCAN_WORK/ours.db")")
    done
    F=$(median "${firsts[@]}"); R=$(median "${rescans[@]}"); Q=$(median "${refs[@]}")
    echo "first scan ${F}s, rescan ${R}s, sqlite3 one-transaction inserts ${Q}s (medians of 3: ${firsts[*]} / ${rescans[*]} / ${refs[*]})"
    echo "ratios: first scan $(ratio "$F" "$Q"), rescan $(ratio "$R" "$Q") (goal <= 1.5; bars at 100,000: first scan < 15 s, rescan < 5 s)"
    if [[ $N == 100000 ]]; then
        rm -f "$SCAN_WORK/rated.db"
        read -r S SAVES MED LONGEST IDLE < <("$BENCH" scan-rating "$SCAN_WORK/tree$N" "$SCAN_WORK/rated.db")
        echo "ratings saved during a first scan (${S}s): $SAVES saves, wait median ${MED} ms, longest ${LONGEST} ms; the same save at rest ${IDLE} ms"
    fi
    time_find() { local a b; a=$(date +%s.%N); find "$1" > /dev/null; b=$(date +%s.%N); python3 -c "print(f'{$b-$a:.4f}')"; }
    W=$("$BENCH" walk "$SCAN_WORK/tree$N" | cut -d' ' -f1); F=$(time_find "$SCAN_WORK/tree$N")
    W=$("$BENCH" walk "$SCAN_WORK/tree$N" | cut -d' ' -f1); F=$(time_find "$SCAN_WORK/tree$N")
    echo "walk alone ${W}s vs find ${F}s: ratio $(ratio "$W" "$F") (target <= 1.5)"
    rm -rf "$SCAN_WORK/tree$N" "$SCAN_WORK/tree$N.sql"
done
echo "load after the scans: $(uptime)"
