#!/usr/bin/env bash
# Sets up, builds and runs the example game. Without a display it runs under
# xvfb-run; the game ends by itself after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
run_dir=build/example
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp build/zelto examples/hello/* "$run_dir"/
if [[ -n "${DISPLAY:-}" ]]; then
  "$run_dir"/zelto
else
  xvfb-run -a "$run_dir"/zelto
fi
