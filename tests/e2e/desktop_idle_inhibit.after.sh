# After the window closed while a clip played: every Inhibit was ended by an
# Uninhibit with its own cookie (the stand-in hands out 1, 2, 3, ...), the
# last one at the close. Usage: bash desktop_idle_inhibit.after.sh SESSION_LOG
set -u
log=$1
inhibits=$(grep -c ' Inhibit ' "$log")
releases=$(grep ' Uninhibit ' "$log" | awk '{print $3}' | tr '\n' ' ')
expected=$(seq -s ' ' 1 "$inhibits")
if [[ $inhibits -ne 4 || $releases != "$expected " ]]; then
  echo "inhibits: $inhibits, released cookies: $releases" >&2
  cat "$log" >&2
  exit 1
fi
last=$(grep -E ' (Inhibit|Uninhibit) ' "$log" | tail -1 | awk '{print $2}')
[[ $last == Uninhibit ]] || { echo "the last call was $last" >&2; exit 1; }
