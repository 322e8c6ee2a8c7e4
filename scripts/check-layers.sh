#!/usr/bin/env bash
# Checks that the back end's folders use each other in one direction only:
#
#   core  <  store  <  media  <  app
#
# A file may include headers of its own folder and of the folders to its
# left, never of one to its right. Inside media/ and app/, the rooms use
# each other only as listed in `rooms` below (a room may always use its
# own files and the top of its folder where listed). tests/ and bench/ may
# include anything.
# SQLite belongs to store/ alone: no other folder includes its header or
# calls it. Prints the folder dependencies
# with their include counts, then every include that breaks the rule; exits
# 1 when there is one.
#
#   scripts/check-layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layers=(core store media app)
rank() {
  local i
  for i in "${!layers[@]}"; do
    [[ ${layers[$i]} == "$1" ]] && echo "$i" && return
  done
  echo -1
}

# room -> the rooms of the same folder it may use. Files at the top of media/
# are shared by its rooms and use none of them; the top of app/ wires
# everything.
declare -A rooms=(
  [media]=""
  [media/scanning]="media"
  [media/pictures]="media"
  [media/serving]="media media/pictures"
  [media/trash]="media"
  [media/duplicates]="media media/scanning"
  [app/bridge]=""
  [app/service]="app/bridge"
  [app/page_channel]="app/bridge"
  [app/desktop]=""
  [app/shell]="app/bridge app/service app/page_channel app/desktop"
  [app]="*"
)
# The room a path lies in: its folder when that is a room, else the top.
room_of() {
  local dir=${1%/*}
  [[ -n ${rooms[$dir]+set} ]] && echo "$dir" && return
  echo "${1%%/*}"
}

present=()
outside_store=()
for folder in "${layers[@]}"; do
  [[ -d $folder ]] || continue
  present+=("$folder")
  [[ $folder != store ]] && outside_store+=("$folder")
done

declare -A uses=()
problems=()
while IFS=: read -r file line text; do
  from=${file%%/*}
  if [[ $text =~ \#include[[:space:]]*\<sqlite3\.h\> ]]; then
    [[ $from != store ]] && problems+=("$file:$line: includes <sqlite3.h>, which only store/ may use")
    continue
  fi
  [[ $text =~ \#include[[:space:]]*\"(([a-z_]+)/[a-z_/]*[a-z_.]+)\" ]] || continue
  header=${BASH_REMATCH[1]}
  to=${BASH_REMATCH[2]}
  if [[ $to == "$from" && -n ${rooms[$from]+set} ]]; then
    from_room=$(room_of "$file")
    to_room=$(room_of "$header")
    allowed=" ${rooms[$from_room]} "
    if [[ $from_room != "$to_room" && $allowed != " * " && $allowed != *" $to_room "* ]]; then
      problems+=("$file:$line: includes $header: $from_room/ may not use $to_room/")
    elif [[ $from_room != "$to_room" ]]; then
      uses["$from_room -> $to_room"]=$((${uses["$from_room -> $to_room"]:-0} + 1))
    fi
    continue
  fi
  [[ $(rank "$to") -lt 0 || $to == "$from" ]] && continue
  uses["$from -> $to"]=$((${uses["$from -> $to"]:-0} + 1))
  if (($(rank "$to") > $(rank "$from"))); then
    problems+=("$file:$line: includes $header: $from/ may not use $to/")
  fi
done < <(grep -rnE '^[[:space:]]*#include[[:space:]]*("[a-z_]+/|<sqlite3\.h>)' \
  --include='*.h' --include='*.cpp' "${present[@]}")

while IFS=: read -r file line _; do
  problems+=("$file:$line: calls SQLite, which only store/ may use")
done < <(grep -rnE '\bsqlite3_[a-z0-9_]+[[:space:]]*\(' --include='*.h' --include='*.cpp' \
  "${outside_store[@]}" || true)

echo "Folder dependencies (core < store < media < app, and the rooms of media/ and app/):"
for edge in "${!uses[@]}"; do
  echo "  $edge (${uses[$edge]} includes)"
done | sort
if ((${#problems[@]})); then
  echo "Against the layers:"
  printf '  %s\n' "${problems[@]}"
  exit 1
fi
echo "Nothing against the layers."
