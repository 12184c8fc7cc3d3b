#!/usr/bin/env bash
# Every folder of src/ is one floor; a file includes only its own floor and
# the floors below it. A binding file (*_lua.cpp, *_lua.h) may also include
# the Lua floor's helpers, whatever floor its module stands on, and nothing
# else of that floor. Fails, naming the file and the include, when a file
# reaches upward, reaches a header of ours on no floor, or when a folder of
# src/ is missing from the order.
#
# The includes are the preprocessor's, not the text's: every source and
# header (.inc and .hpp too) is read by g++ with the build's include paths,
# so an include through a macro, over a continued line or behind a comment
# counts as the compiler counts it, and a file is held to every header of
# ours it pulls in, however deep, named with the headers it came through (a
# binding's helper that brought the host with it reaches the host). Headers
# it cannot find are passed over (-MG), so a missing library does not stop
# the check; only headers under the source folder are judged.
# Usage: check_layers.sh [source folder, src/ by default] [file...]
# Files named after the folder (from the folder, as "core/log.h") are the
# only ones judged; every reading costs a compiler's start.
set -u
here=$(cd "$(dirname "$0")" && pwd)
cd "${1:-$here/../src}" || exit 2
only=("${@:2}")

# From the ground up; the same order as ARCHITECTURE.md's floors.
floors=(platform core files lua graphics text display input audio online tools app)
# What a binding on a floor below the Lua floor may take from it: the
# argument conventions, bound<> and the nesting limit, never the host itself.
lua_helpers=(lua/args.h lua/bind.h lua/nesting.h)

command -v g++ >/dev/null || { echo "check_layers.sh: g++ is needed to read the includes" >&2; exit 2; }

found=0
declare -A on_floor
for floor in "${floors[@]}"; do on_floor[$floor]=1; done
for folder in */; do
  folder=${folder%/}
  [[ -n ${on_floor[$folder]+set} ]] && continue
  echo "$folder: folder is on no floor: add it to the order"
  found=1
done
for file in "${only[@]}"; do
  [[ -f $file ]] && continue
  echo "$file: no such file to judge"
  found=1
done

# The libraries' include paths, as the build takes them from pkg-config; one
# that is not installed adds none.
library_flags=()
while read -r library; do
  read -ra flags <<<"$(pkg-config --cflags "$library" 2>/dev/null)"
  library_flags+=("${flags[@]}")
done < <(sed -n 's/^pkg_check_modules([A-Z0-9_]* REQUIRED IMPORTED_TARGET \([^ )]*\)).*/\1/p' \
  "$here/../CMakeLists.txt" 2>/dev/null)
# -MM -MF /dev/null: preprocess only, with -MG passing over what is
# missing; -H prints the tree. Directives alone decide what is included, so
# the text between them is not expanded.
export LAYER_READ_FLAGS="-std=c++20 -x c++ -I. ${library_flags[*]} -MM -MG -MF /dev/null -H -fdirectives-only"

# One file's include tree (-H: one line a header, its depth in dots), framed
# by the file's name and the preprocessor's status.
# shellcheck disable=SC2317  # run by xargs
read_includes() {
  local file
  for file; do
    {
      echo "@file ${file#./}"
      # shellcheck disable=SC2086  # the flags are words
      g++ $LAYER_READ_FLAGS "$file" 2>&1
      echo "@status $?"
    } >"$LAYER_TREES/${file//\//%}"
  done
}
export -f read_includes
LAYER_TREES=$(mktemp -d)
export LAYER_TREES
trap 'rm -rf "$LAYER_TREES"' EXIT

# The path with "." and empty parts dropped and each ".." taking back the
# part before it; a ".." with nothing before it stays (awk).
fold_function='
  function fold(path,   parts, n, i, kept, k, out) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == ".." && k > 0 && kept[k] != "..") { k--; continue }
      kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
  }'

roots=()
for floor in "${floors[@]}"; do [[ -d $floor ]] && roots+=("$floor"); done
chosen() { if ((${#only[@]})); then grep -zxF -f <(printf '%s\n' "${only[@]}"); else cat; fi; }
sources() {
  ((${#roots[@]})) && find "${roots[@]}" -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) -print0 | chosen
}
headers() {
  ((${#roots[@]})) && find "${roots[@]}" -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.inc' \
    -o -name '*.ipp' \) -print0 | chosen
}
read_all() { xargs -0 -r -n 8 -P "$(nproc)" bash -c 'read_includes "$@"' _; }

sources | read_all
# A header a source includes before anything else is read there whole, as
# the compiler reads it, with nothing left out for having been included
# before: its part of that source's tree stands for its own. Only the other
# headers are read on their own, which spares most of them a reading.
mkdir "$LAYER_TREES/first"
covered=$(find "$LAYER_TREES" -maxdepth 1 -type f -exec cat {} + | awk -v out="$LAYER_TREES/first" "$fold_function"'
  /^@file / { header = ""; lines = 0; opened = 0; header_done = 0; next }
  /^\.+ / {
    depth = index($0, " ") - 1
    if (!opened++) {
      path = substr($0, 3)
      if (depth == 1 && path !~ /^\//) { header = fold(path); if (header ~ /^\.\.(\/|$)/) header = "" }
      next
    }
    if (depth == 1) header_done = 1
    if (header != "" && depth > 1 && !header_done) line[++lines] = substr($0, 2)
    next
  }
  /^@status / {
    if (substr($0, 9) + 0 == 0 && header != "" && !(header in taken)) {
      taken[header] = 1
      name = header
      gsub("/", "%", name)
      file = out "/" name
      print "@file " header > file
      for (i = 1; i <= lines; i++) print line[i] > file
      print "@status 0" > file
      close(file)
      print header
    }
    header_done = 0
  }
')
headers | { if [[ -n $covered ]]; then grep -zvxF -f <(echo "$covered"); else cat; fi; } | read_all

reports=$(find "$LAYER_TREES" -type f -exec cat {} + | awk -v floor_list="${floors[*]}" -v helper_list="${lua_helpers[*]}" "$fold_function"'
  BEGIN {
    n = split(floor_list, names, " ")
    for (i = 1; i <= n; i++) floor_of[names[i]] = i
    split(helper_list, names, " ")
    for (i in names) is_helper[names[i]] = 1
    helpers = helper_list
  }
  function report(header, depth, reason,   through, i) {
    if ((file, header) in reported) return
    reported[file, header] = 1
    through = ""
    for (i = 1; i < depth; i++) through = through (i > 1 ? ", " : " through ") chain[i]
    print file ": includes " header through reason
  }
  /^@file / {
    file = substr($0, 7)
    folder = file
    sub(/\/.*/, "", folder)
    binding = file ~ /_lua\.(cpp|h)$/
    first_error = ""
    next
  }
  /^@status / {
    status = substr($0, 9) + 0
    if (status != 0)
      print file ": the preprocessor stopped" (first_error != "" ? ": " first_error : " (status " status ")")
    next
  }
  /(fatal )?error: / && first_error == "" { first_error = $0; sub(/^.*error: /, "", first_error); next }
  # A header the preprocessor opened: dots for its depth, then its path as
  # the preprocessor made it (relative here for ours, absolute for the
  # system'\''s and the libraries'\'').
  /^\.+ / {
    depth = index($0, " ") - 1
    header = substr($0, depth + 2)
    if (header !~ /^\//) header = fold(header)
    chain[depth] = header
    if (header ~ /^\// || header ~ /^\.\.(\/|$)/ || header == file) next
    target = header
    sub(/\/.*/, "", target)
    if (header !~ /\// || !(target in floor_of)) { report(header, depth, ", which is on no floor"); next }
    if (floor_of[target] <= floor_of[folder]) next
    if (binding && target == "lua") {
      if (!(header in is_helper))
        report(header, depth, ": a binding takes only the Lua floor'\''s helpers (" helpers ") from above " folder)
      next
    }
    report(header, depth, ": " target " stands above " folder)
  }
' | sort)
if [[ -n $reports ]]; then
  echo "$reports"
  found=1
fi
exit $found
