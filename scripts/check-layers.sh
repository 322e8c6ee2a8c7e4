#!/usr/bin/env bash
# Checks that the back end's folders use each other in one direction only:
#
#   core  <  store  <  media  <  app
#
# A file may include headers of its own folder and of the folders to its
# left, never of one to its right. tests/ and bench/ may include anything.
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
  [[ $text =~ \#include[[:space:]]*\"([a-z_]+)/ ]] || continue
  to=${BASH_REMATCH[1]}
  [[ $(rank "$to") -lt 0 || $to == "$from" ]] && continue
  uses["$from -> $to"]=$((${uses["$from -> $to"]:-0} + 1))
  if (($(rank "$to") > $(rank "$from"))); then
    header=${text#*\"}
    problems+=("$file:$line: includes ${header%\"}: $from/ may not use $to/")
  fi
done < <(grep -rnE '^[[:space:]]*#include[[:space:]]*("[a-z_]+/|<sqlite3\.h>)' \
  --include='*.h' --include='*.cpp' "${present[@]}" | sed 's/"[^"]*$/"/')

while IFS=: read -r file line _; do
  problems+=("$file:$line: calls SQLite, which only store/ may use")
done < <(grep -rnE '\bsqlite3_[a-z0-9_]+[[:space:]]*\(' --include='*.h' --include='*.cpp' \
  "${outside_store[@]}" || true)

echo "Folder dependencies (core < store < media < app):"
for edge in "${!uses[@]}"; do
  echo "  $edge (${uses[$edge]} includes)"
done | sort
if ((${#problems[@]})); then
  echo "Against the layers:"
  printf '  %s\n' "${problems[@]}"
  exit 1
fi
echo "Nothing against the layers."
