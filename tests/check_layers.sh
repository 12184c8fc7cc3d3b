#!/usr/bin/env bash
# Every folder of src/ is one floor; a file includes only its own floor and
# the floors below it. A binding file (*_lua.cpp, *_lua.h) may also include
# the Lua floor's helpers, whatever floor its module stands on. Fails, naming
# the file and the include, when an include reaches upward, names a folder
# that is no floor, or when a folder of src/ is missing from the order.
# Usage: check_layers.sh [source folder, src/ by default]
set -u
cd "${1:-$(dirname "$0")/../src}" || exit 2

# From the ground up; the same order as ARCHITECTURE.md's floors.
floors=(platform core files lua graphics text display input audio online tools app)

declare -A floor_of
for i in "${!floors[@]}"; do floor_of[${floors[$i]}]=$i; done

found=0
report() { echo "$1: $2"; found=1; }

for folder in */; do
  folder=${folder%/}
  [[ -n ${floor_of[$folder]+set} ]] || report "$folder" "folder is on no floor: add it to the order"
done

while IFS=: read -r file header; do
  folder=${file%%/*}
  target=${header%%/*}
  [[ -n ${floor_of[$folder]+set} ]] || continue
  if [[ $header != */* || -z ${floor_of[$target]+set} ]]; then
    report "$file" "includes $header, which is on no floor"
    continue
  fi
  ((floor_of[$target] <= floor_of[$folder])) && continue
  [[ ($file == *_lua.cpp || $file == *_lua.h) && $target == lua ]] && continue
  report "$file" "includes $header: $target stands above $folder"
done < <(grep -r -H -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' --include='*.cpp' --include='*.h' . |
         sed 's|^\./||; s|:[[:space:]]*#[[:space:]]*include[[:space:]]*"\(.*\)"$|:\1|')

exit $found
