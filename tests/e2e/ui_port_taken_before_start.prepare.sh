# A clip folder with one clip, and another program already holding the
# configured port when the program starts. The holder lets go of the port
# when the scenario's home is removed.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1
clips=$home/clips
mkdir -p "$clips"
make_clip "$clips/clip.mp4" 320x240 4
write_settings "$home" "$clips"
port=$(sed -n 's/^ *port: //p' "$home/config/brindlework/tesselview/config.yaml")
echo "$port" >"$home/held-port"
python3 - "$port" "$home" >/dev/null 2>&1 <<'PY' &
import os, socket, sys, time
port, home = int(sys.argv[1]), sys.argv[2]
holder = socket.socket()
holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
holder.bind(("127.0.0.1", port))
holder.listen(1)
open(os.path.join(home, "holding"), "w").close()
while os.path.isdir(home):
    time.sleep(0.5)
PY
for _ in $(seq 100); do
  [[ -e $home/holding ]] && exit 0
  sleep 0.1
done
echo "the port holder did not start" >&2
exit 1
