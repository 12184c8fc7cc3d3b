#!/usr/bin/env bash
# The layer check on a small tree of its own: it must pass includes that go
# down or stay on their floor and a binding's Lua helpers, and name every
# upward include, include of no floor and folder outside the order. Then on
# a copy of the real tree, every way of writing an include that a reading of
# the text would miss is planted, and each must be named.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/check_layers.sh"
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }

# Each expected line must be in the output; with exact, nothing else may be.
expect_named() {
  local out=$1 exact=$2 expected
  shift 2
  for expected; do
    grep -qxF "$expected" <<<"$out" || fail "not named: $expected"
  done
  if [[ $exact == exact ]]; then
    local unexpected
    unexpected=$(grep -vxF -f <(printf '%s\n' "$@") <<<"$out")
    [[ -z $unexpected ]] || fail "something else named: $unexpected"
  fi
}

tree=$base/small/src
floors=(platform core files lua graphics text display input audio online tools app)
for floor in "${floors[@]}"; do mkdir -p "$tree/$floor"; done
# The preprocessor opens what it includes, so every header is written, each
# with a text of its own: g++ takes files of the same text and time for one
# under #pragma once.
for header in core/log.h platform/glob.h files/paths.h lua/args.h lua/bind.h lua/nesting.h lua/host.h \
  lua/prelude.h tools/console.h display/windows.h display/screen.h display/x.h app/hooks.h input/labels.h \
  input/ids.h text/fonts.h labels.h; do
  printf '#pragma once\n// %s\n' "$header" > "$tree/$header"
done
# Outside the source folder: not ours to judge.
printf '#pragma once\n' > "$base/small/outside.h"
printf '#include "core/log.h"\n#include "platform/glob.h"\n#include "files/paths.h"\n' > "$tree/files/paths.cpp"
printf '#include <lua.hpp>\n#include "lua/args.h"\n#include "core/log.h"\n' > "$tree/core/log_lua.cpp"
printf '#include "lua/bind.h"\n' > "$tree/files/banks_lua.h"
printf '#include "tools/console.h"\n#include "platform/glob.h"\n' > "$tree/app/hooks.cpp"
# Angle brackets: library headers pass, ours are held to the order like any
# other; "." and ".." fold before the floor is looked up.
printf '#include <sys/stat.h>\n#include <core/log.h>\n#include "files/../core/log.h"\n' > "$tree/files/banks.cpp"
printf '#include "./platform/glob.h"\n#include <files/./paths.h>\n' >> "$tree/files/paths.cpp"
printf '#include "lua/nesting.h"\n#include <lua/args.h>\n' > "$tree/files/watch_lua.cpp"
# What cannot be found (a library not installed, a header not written yet)
# is passed over.
printf '#include <no_such_library.h>\n#include "core/not_written_yet.h"\n#include "../../outside.h"\n' \
  > "$tree/core/time.cpp"

out=$("$check" "$tree"); status=$?
[[ $status == 0 && -z $out ]] || fail "a tree that flows down is refused ($status): $out"

printf '#include "display/windows.h"\n' > "$tree/graphics/draw_state.cpp"
printf '  #  include "app/hooks.h"\n' >> "$tree/lua/host.h"
printf '#include "input/labels.h"\n' >> "$tree/core/log_lua.cpp"
printf '#include "lua/host.h"\n' > "$tree/files/dialogs.cpp"
printf '#include "labels.h"\n#include "extra/x.h"\n' > "$tree/text/print_effects.cpp"
printf '#include <display/windows.h>\n#include "graphics/../display/screen.h"\n' > "$tree/graphics/pixels.cpp"
printf '#include "./text/fonts.h"\n#include <core/../input/ids.h>\n' > "$tree/graphics/shapes.h"
printf '#include "../display/x.h"\n' > "$tree/graphics/sprites.cpp"
printf '#include "lua/host.h"\n' > "$tree/core/time_lua.cpp"
printf '#include <lua/prelude.h>\n#include "../lua/host.h"\n' > "$tree/files/file_io_lua.h"
# A file the preprocessor refuses cannot be judged, so it is named.
printf '#include NOT_A_HEADER_NAME\n' > "$tree/core/broken.h"
mkdir -p "$tree/extra"
printf '#pragma once\n// extra/x.h\n' > "$tree/extra/x.h"
out=$("$check" "$tree"); status=$?
[[ $status != 0 ]] || fail "upward includes pass"
grep -q '^core/broken\.h: the preprocessor stopped: .' <<<"$out" || fail "not named: the file the preprocessor refused"
out=$(grep -v '^core/broken\.h: the preprocessor stopped: ' <<<"$out")
binding_rule="a binding takes only the Lua floor's helpers (lua/args.h lua/bind.h lua/nesting.h) from above"
expect_named "$out" exact \
  "graphics/draw_state.cpp: includes display/windows.h: display stands above graphics" \
  "lua/host.h: includes app/hooks.h: app stands above lua" \
  "core/log_lua.cpp: includes input/labels.h: input stands above core" \
  "files/dialogs.cpp: includes lua/host.h: lua stands above files" \
  "files/dialogs.cpp: includes app/hooks.h through lua/host.h: app stands above files" \
  "text/print_effects.cpp: includes labels.h, which is on no floor" \
  "text/print_effects.cpp: includes extra/x.h, which is on no floor" \
  "graphics/pixels.cpp: includes display/windows.h: display stands above graphics" \
  "graphics/pixels.cpp: includes display/screen.h: display stands above graphics" \
  "graphics/shapes.h: includes text/fonts.h: text stands above graphics" \
  "graphics/shapes.h: includes input/ids.h: input stands above graphics" \
  "graphics/sprites.cpp: includes display/x.h: display stands above graphics" \
  "core/time_lua.cpp: includes lua/host.h: $binding_rule core" \
  "core/time_lua.cpp: includes app/hooks.h through lua/host.h: app stands above core" \
  "files/file_io_lua.h: includes lua/prelude.h: $binding_rule files" \
  "files/file_io_lua.h: includes lua/host.h: $binding_rule files" \
  "files/file_io_lua.h: includes app/hooks.h through lua/host.h: app stands above files" \
  "extra: folder is on no floor: add it to the order"

# A file named for judging that is not there must not pass unread.
out=$("$check" "$tree" core/not_there.cpp); status=$?
if [[ $status == 0 ]] || ! grep -qxF "core/not_there.cpp: no such file to judge" <<<"$out"; then
  fail "a file named for judging that is missing passes ($status): $out"
fi

# The real tree, with includes only the preprocessor sees for what they are.
tree=$base/real/src
mkdir -p "$base/real"
cp -r "$here/../src" "$tree"
printf '#define PLANTED_HEADER "display/windows.h"\n#include PLANTED_HEADER\n' > "$tree/core/planted_macro.cpp"
printf '#include \\\n    "input/input.h"\n' > "$tree/graphics/planted_continued.cpp"
printf '/* the console draws in text */ #include "tools/console.h"\n' > "$tree/text/planted_comment.cpp"
printf '#include "graphics/pixels.h"\n' > "$tree/files/planted.inc"
printf '#include "files/planted.inc"\n' > "$tree/files/planted_inc.cpp"
printf '#pragma once\n#include "audio/audio.h"\n' > "$tree/core/planted.hpp"
# A helper a binding may take that brings the host with it.
printf '#include "lua/host.h"\n' >> "$tree/lua/bind.h"
printf '#include "lua/bind.h"\n' > "$tree/core/planted_lua.cpp"
# Only the planted files are judged: the whole tree is the other test's.
out=$("$check" "$tree" core/planted_macro.cpp graphics/planted_continued.cpp text/planted_comment.cpp \
  files/planted.inc files/planted_inc.cpp core/planted.hpp core/planted_lua.cpp); status=$?
[[ $status != 0 ]] || fail "planted includes pass in the real tree"
expect_named "$out" some \
  "core/planted_macro.cpp: includes display/windows.h: display stands above core" \
  "graphics/planted_continued.cpp: includes input/input.h: input stands above graphics" \
  "text/planted_comment.cpp: includes tools/console.h: tools stands above text" \
  "files/planted.inc: includes graphics/pixels.h: graphics stands above files" \
  "files/planted_inc.cpp: includes graphics/pixels.h through files/planted.inc: graphics stands above files" \
  "core/planted.hpp: includes audio/audio.h: audio stands above core" \
  "core/planted_lua.cpp: includes lua/host.h through lua/bind.h: $binding_rule core"
exit $failed
