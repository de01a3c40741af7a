#!/usr/bin/env bash
# Checks the include lines of src/ against the layers: a folder includes only
# itself and folders below it, and core code (everything outside qt/
# subfolders and src/resources) includes neither Qt nor a qt/ folder nor the
# resources. Prints each breach and exits 1 when there is one.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

# Bottom to top; folders of one rank do not include each other.
declare -A rank=(
  [platform]=0
  [store]=1 [wakeup]=1 [resources]=1
  [desk]=2
  [discovery]=3 [presentation]=3
  [chat]=4
  [settings]=5
  [server]=6
  [app]=7
)

breaches=0
breach() {
  echo "$1: $2" >&2
  breaches=$((breaches + 1))
}

while IFS= read -r file; do
  rel=${file#"$src"/}
  top=${rel%%/*}
  if [ -z "${rank[$top]+x}" ]; then
    breach "$rel" "folder '$top' has no place in the layers (add it to tools/check-layers.sh)"
    continue
  fi
  core=1
  [[ "$rel" == */qt/* || "$top" == resources ]] && core=0
  while IFS= read -r line; do
    if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*) ]]; then
      [ $core -eq 1 ] && breach "$rel" "core code includes Qt: $line"
    elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      other=${target%%/*}
      [ "$other" = "$target" ] && continue  # a file of the same folder
      if [ -z "${rank[$other]+x}" ]; then
        continue  # not one of ours (a generated file, a system header in quotes)
      fi
      if [ $core -eq 1 ] && [[ "$target" == */qt/* || "$other" == resources ]]; then
        breach "$rel" "core code includes a Qt folder: $line"
      elif [ "$other" != "$top" ] && [ "${rank[$other]}" -ge "${rank[$top]}" ]; then
        breach "$rel" "$top includes $other, which is not below it: $line"
      fi
    fi
  done < "$file"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ $breaches -gt 0 ]; then
  echo "$breaches include(s) break the layers" >&2
  exit 1
fi
echo "layers: every include points down"
