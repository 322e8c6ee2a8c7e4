# A file named "backups" where the folder of the library's copies goes: the
# copy at start cannot be written.
set -eu
source "$(dirname "$0")/clips.sh"
home=$1
write_settings "$home" "" en
echo "in the way" >"$home/config/brindlework/tesselview/backups"
