#!/usr/bin/env bash
# Calls flow down: app → subsystems → core → platform. Fails, naming the
# include, when a file reaches above its layer.
set -u
cd "$(dirname "$0")/../src" || exit 2
found=0
report() { echo "$1: $2"; found=1; }
includes() { grep -H -o '#include "[^"]*"' "$@" 2>/dev/null | sed 's/#include "\(.*\)"/\1/'; }

# The platform layer uses nothing of ours above it.
while IFS=: read -r file header; do
  [[ $header == platform/* ]] || report "$file" "platform code includes $header"
done < <(includes platform/*)

# The core's engine files use only the core and the platform (its bindings may use the host).
while IFS=: read -r file header; do
  [[ $file == *_lua.cpp || $file == *_lua.h ]] && continue
  [[ $header == core/* || $header == platform/* ]] || report "$file" "core includes $header"
done < <(includes core/*)

# The Lua host knows no subsystem's bindings and nothing of the program's top.
while IFS=: read -r file header; do
  [[ $header == app/* ]] && report "$file" "the Lua host includes $header"
  [[ $header == *_lua.h && $header != lua/* ]] && report "$file" "the Lua host includes the bindings $header"
done < <(includes lua/*)

# Only the program's top includes the program's top.
while IFS=: read -r file header; do
  [[ $file == app/* ]] && continue
  [[ $header == app/* ]] && report "$file" "includes the program's top $header"
done < <(includes */*)

exit $found
