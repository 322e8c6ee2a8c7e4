#!/usr/bin/env bash
# Clip server and scanner benchmarks, each side by side with its reference
# measured in the same run: nginx (sendfile on) for serving, the scan's SQL
# statements alone and `find` for scanning. Prints ratios.
#   bash bench/media/run.sh BUILD_DIR
# PARTS=serve or PARTS=scan runs one half; BENCH_TMPDIR puts the work files
# elsewhere (for example /dev/shm, where a commit costs no disk flush and
# the scan's own cost shows against its statements).
set -euo pipefail
BUILD_DIR=$(realpath "${1:-build}")
BENCH="$BUILD_DIR/media_bench"
LOAD="$BUILD_DIR/media_load_client"
command -v nginx >/dev/null || apt-get install -y nginx-light >/dev/null
[ -x "$BENCH" ] && [ -x "$LOAD" ] || cmake --build "$BUILD_DIR" --target media_bench media_load_client

PARTS=${PARTS:-serve scan}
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
make_tree() {  # $1 folder, $2 number of clips, 100 per folder, 2 levels
    python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
with open(root + ".list", "w") as listing:
    for i in range(count):
        rel = f"d{i // 1000:03d}/e{(i // 100) % 10}/clip{i:06d}.mp4"
        os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
        open(os.path.join(root, rel), "w").close()
        listing.write(rel + "\n")
PY
}
[[ $PARTS == *scan* ]] || exit 0
for N in 10000 50000; do
    echo "== scan of $N clips"
    make_tree "$WORK/tree$N" "$N"
    find "$WORK/tree$N" > /dev/null
    S1=$("$BENCH" scan "$WORK/tree$N" "$WORK/scan$N.db"); S2=$("$BENCH" scan "$WORK/tree$N" "$WORK/scan$N.db")
    Q1=$("$BENCH" sql "$WORK/sql$N.db" "$WORK/tree$N.list"); Q2=$("$BENCH" sql "$WORK/sql$N.db" "$WORK/tree$N.list")
    echo "first scan ${S1}s vs statements alone ${Q1}s: ratio $(ratio "$S1" "$Q1"); rescan ${S2}s vs ${Q2}s: ratio $(ratio "$S2" "$Q2") (target <= 1.1)"
    time_find() { local a b; a=$(date +%s.%N); find "$1" > /dev/null; b=$(date +%s.%N); python3 -c "print(f'{$b-$a:.4f}')"; }
    W=$("$BENCH" walk "$WORK/tree$N" | cut -d' ' -f1); F=$(time_find "$WORK/tree$N")
    W=$("$BENCH" walk "$WORK/tree$N" | cut -d' ' -f1); F=$(time_find "$WORK/tree$N")
    echo "walk alone ${W}s vs find ${F}s: ratio $(ratio "$W" "$F") (target <= 1.5)"
done
