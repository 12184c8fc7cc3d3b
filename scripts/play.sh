#!/usr/bin/env bash
# Sets up, builds and runs an example game the way a shipped game runs: the
# runtime beside a packed project "data.zlt" made by zelto-pack from the
# example's folder.
#
#   scripts/play.sh [EXAMPLE]     EXAMPLE: a folder of examples/ (hello by default)
#
# Only the runtime and the packer are built, in build-play/ (apart from the
# test build in build/). Set-up and build output goes to build-play/setup.log
# and is shown only when a step fails. Without a display the game runs under
# xvfb-run; every example ends by itself after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-hello}
if [[ ! -f examples/$name/main.lua ]]; then
  echo "There is no example '$name'. The examples: $(ls examples | tr '\n' ' ')" >&2
  exit 2
fi

build=build-play
setup_log=$build/setup.log
mkdir -p "$build"
: >"$setup_log"

# Runs one set-up step with its output in the set-up log; when it fails,
# shows the end of the log and stops.
quietly() {
  if ! "$@" >>"$setup_log" 2>&1; then
    echo "Failed: $*" >&2
    echo "The last lines of $setup_log:" >&2
    tail -n 25 "$setup_log" >&2
    exit 1
  fi
}

echo "Setting up and building the runtime (details in $setup_log)..."
quietly scripts/setup.sh
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TESTS=OFF -DZELTO_BENCH=OFF
quietly cmake --build "$build" --target zelto zelto-pack

run_dir=$build/$name
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$build/zelto" "$run_dir/"
quietly "$build/zelto-pack" --output "$run_dir/data.zlt" --title "$name" --developer "Zelto Examples" \
  --main main.lua --dir "examples/$name"

echo "Running examples/$name..."
status=0
if [[ -n ${DISPLAY:-} ]]; then
  "$run_dir/zelto" || status=$?
else
  xvfb-run -a "$run_dir/zelto" || status=$?
fi
echo
echo "The game's log: $run_dir/log.txt"
shopt -s nullglob
crash_logs=("$run_dir"/crash_log_*.txt)
((${#crash_logs[@]})) && echo "Crash logs: ${crash_logs[*]}"
exit "$status"
