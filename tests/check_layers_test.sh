#!/usr/bin/env bash
# The layer check on a small tree of its own: it must pass includes that go
# down or stay on their floor and a binding's Lua helpers, and name every
# upward include, include of no floor and folder outside the order.
set -u
check="$(dirname "$0")/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }

floors=(platform core files lua graphics text display input audio online tools app)
for floor in "${floors[@]}"; do mkdir -p "$tree/$floor"; done
printf '#include "core/log.h"\n#include "platform/glob.h"\n#include "files/paths.h"\n' > "$tree/files/paths.cpp"
printf '#include <lua.hpp>\n#include "lua/args.h"\n#include "core/log.h"\n' > "$tree/core/log_lua.cpp"
printf '#include "lua/bind.h"\n' > "$tree/files/banks_lua.h"
printf '#include "tools/console.h"\n#include "platform/glob.h"\n' > "$tree/app/hooks.cpp"
# Angle brackets: library headers pass, ours are held to the order like any
# other; "." and ".." fold before the floor is looked up.
printf '#include <sys/stat.h>\n#include <core/log.h>\n#include "files/../core/log.h"\n' > "$tree/files/banks.cpp"
printf '#include "./platform/glob.h"\n#include <files/./paths.h>\n' >> "$tree/files/paths.cpp"
printf '#include "lua/nesting.h"\n#include <lua/args.h>\n' > "$tree/files/watch_lua.cpp"

out=$("$check" "$tree"); status=$?
[[ $status == 0 && -z $out ]] || fail "a tree that flows down is refused ($status): $out"

printf '#include "display/windows.h"\n' > "$tree/graphics/draw_state.cpp"
printf '  #  include "app/hooks.h"\n' >> "$tree/lua/host.h"
printf '#include "input/labels.h"\n' >> "$tree/core/log_lua.cpp"
printf '#include "lua/host.h"\n' > "$tree/files/dialogs.cpp"
printf '#include "labels.h"\n#include "nowhere/x.h"\n' > "$tree/text/print_effects.cpp"
printf '#include <display/windows.h>\n#include "graphics/../display/windows.h"\n' > "$tree/graphics/pixels.cpp"
printf '#include "./text/fonts.h"\n#include <core/../input/ids.h>\n' > "$tree/graphics/shapes.h"
printf '#include "core/../../display/x.h"\n#include <../display/x.h>\n' > "$tree/graphics/sprites.cpp"
printf '#include "lua/host.h"\n' > "$tree/core/time_lua.cpp"
printf '#include <lua/prelude.h>\n#include "lua/x/../host.h"\n' > "$tree/files/file_io_lua.h"
mkdir -p "$tree/extra"
out=$("$check" "$tree"); status=$?
[[ $status != 0 ]] || fail "upward includes pass"
binding_rule="a binding takes only the Lua floor's helpers (lua/args.h lua/bind.h lua/nesting.h) from above"
named=()
for expected in \
  "graphics/draw_state.cpp: includes display/windows.h: display stands above graphics" \
  "lua/host.h: includes app/hooks.h: app stands above lua" \
  "core/log_lua.cpp: includes input/labels.h: input stands above core" \
  "files/dialogs.cpp: includes lua/host.h: lua stands above files" \
  "text/print_effects.cpp: includes labels.h, which is on no floor" \
  "text/print_effects.cpp: includes nowhere/x.h, which is on no floor" \
  "graphics/pixels.cpp: includes display/windows.h: display stands above graphics" \
  "graphics/pixels.cpp: includes graphics/../display/windows.h: display stands above graphics" \
  "graphics/shapes.h: includes ./text/fonts.h: text stands above graphics" \
  "graphics/shapes.h: includes core/../input/ids.h: input stands above graphics" \
  "graphics/sprites.cpp: includes core/../../display/x.h, which is on no floor" \
  "graphics/sprites.cpp: includes ../display/x.h, which is on no floor" \
  "core/time_lua.cpp: includes lua/host.h: $binding_rule core" \
  "files/file_io_lua.h: includes lua/prelude.h: $binding_rule files" \
  "files/file_io_lua.h: includes lua/x/../host.h: $binding_rule files" \
  "extra: folder is on no floor: add it to the order"; do
  grep -qxF "$expected" <<<"$out" || fail "not named: $expected"
  named+=("$expected")
done
unexpected=$(grep -vxF -f <(printf '%s\n' "${named[@]}") <<<"$out")
[[ -z $unexpected ]] || fail "something else named: $unexpected"
exit $failed
