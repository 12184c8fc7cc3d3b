#!/usr/bin/env bash
# Sets up, builds and runs the example game the way a shipped game runs: the
# runtime beside a packed project "data.zlt" made by zelto-pack from the
# example's files. Without a display it runs under xvfb-run; the game ends by
# itself after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
example=examples/hello
run_dir=build/example
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp build/zelto "$run_dir"/
mapfile -t files < <(cd "$example" && find . -type f -printf '%P\n' | LC_ALL=C sort)
build/zelto-pack --output "$run_dir/data.zlt" --title "Hello" --developer "Zelto" \
  --main main.lua --dir "$example" "${files[@]}"
if [[ -n "${DISPLAY:-}" ]]; then
  "$run_dir"/zelto
else
  xvfb-run -a "$run_dir"/zelto
fi
