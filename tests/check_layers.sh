#!/usr/bin/env bash
# Every folder of src/ is one floor; a file includes only its own floor and
# the floors below it. A binding file (*_lua.cpp, *_lua.h) may also include
# the Lua floor's helpers, whatever floor its module stands on, and nothing
# else of that floor. Fails, naming the file and the include, when an include
# reaches upward, names a folder that is no floor, or when a folder of src/
# is missing from the order. Includes are read in both forms ("..." and, when
# they name one of our folders, <...>) with "." and ".." folded first, so no
# spelling of a path slips past.
# Usage: check_layers.sh [source folder, src/ by default]
set -u
cd "${1:-$(dirname "$0")/../src}" || exit 2

# From the ground up; the same order as ARCHITECTURE.md's floors.
floors=(platform core files lua graphics text display input audio online tools app)
# What a binding on a floor below the Lua floor may take from it: the
# argument conventions, bound<> and the nesting limit, never the host itself.
lua_helpers=(lua/args.h lua/bind.h lua/nesting.h)

declare -A floor_of
for i in "${!floors[@]}"; do floor_of[${floors[$i]}]=$i; done
declare -A is_helper
for helper in "${lua_helpers[@]}"; do is_helper[$helper]=1; done

found=0
report() { echo "$1: $2"; found=1; }

# The path with "." and empty parts dropped and each ".." taking back the
# part before it; a ".." with nothing before it stays.
folded=
fold() {
  local part parts=() IFS=/
  for part in $1; do
    case $part in
      '' | .) ;;
      ..) if ((${#parts[@]})) && [[ ${parts[-1]} != .. ]]; then unset 'parts[-1]'; else parts+=(..); fi ;;
      *) parts+=("$part") ;;
    esac
  done
  folded="${parts[*]}"
}

for folder in */; do
  folder=${folder%/}
  [[ -n ${floor_of[$folder]+set} ]] || report "$folder" "folder is on no floor: add it to the order"
done

include_line='^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
while IFS= read -r line; do
  [[ $line =~ $include_line ]] || continue
  file=${BASH_REMATCH[1]#./} form=${BASH_REMATCH[2]} header=${BASH_REMATCH[3]}
  folder=${file%%/*}
  [[ -n ${floor_of[$folder]+set} ]] || continue
  fold "$header"
  target=${folded%%/*}
  # <...> names a system or library header unless it starts in one of our
  # folders (or climbs out of one).
  if [[ $form == '<' && $target != .. && -z ${floor_of[$target]+set} && ! -d $target ]]; then
    continue
  fi
  if [[ $folded != */* || -z ${floor_of[$target]+set} ]]; then
    report "$file" "includes $header, which is on no floor"
    continue
  fi
  ((floor_of[$target] <= floor_of[$folder])) && continue
  if [[ ($file == *_lua.cpp || $file == *_lua.h) && $target == lua ]]; then
    [[ -n ${is_helper[$folded]+set} ]] && continue
    report "$file" "includes $header: a binding takes only the Lua floor's helpers (${lua_helpers[*]}) from above $folder"
    continue
  fi
  report "$file" "includes $header: $target stands above $folder"
done < <(grep -r -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.cpp' --include='*.h' .)

exit $found
