#!/usr/bin/env bash
# Sets up, builds and runs a game the way a shipped game runs: the runtime
# beside a packed project "data.zlt" made by zelto-pack from the game's
# folder.
#
#   scripts/play.sh [EXAMPLE]     a folder of examples/ (hello by default)
#   scripts/play.sh DIR           a game folder holding main.lua, from the
#                                 folder you are in (or absolute)
#   scripts/play.sh --dev DIR     the game folder's files left on disk: a
#                                 packed starter (scripts/dev_starter.lua)
#                                 runs its main.lua from there, so a changed
#                                 image, sound, font or script is loaded again
#                                 while the game runs (when a window of the
#                                 game gains focus, or the game calls watch())
#
# Only the runtime and the packer are built, in build-play/ (apart from the
# test build in build/). Set-up and build output goes to build-play/setup.log;
# short progress lines say what is going on. Without a display the game runs
# under xvfb-run. Every example ends by itself after a few seconds.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/play_steps.sh

dev=false
if [[ ${1:-} == --dev ]]; then
  dev=true
  shift
fi
find_game "${1:-hello}" "$caller" || exit 2
name=$(basename "$game")

build=build-play
setup_log=$build/setup.log
mkdir -p "$build"
: >"$setup_log"

step_log=$setup_log
source scripts/logged_steps.sh

# Builds the targets, showing their progress; the whole output goes to the
# set-up log.
build_with_progress() {
  set +e
  cmake --build "$build" --target "$@" 2>&1 | tee -a "$setup_log" | show_build_progress
  local status=${PIPESTATUS[0]}
  set -e
  ((status == 0)) || fail_with_log cmake --build "$build" --target "$@"
}

echo "[1/4] Installing the packages the runtime needs (details in $setup_log)"
scripts/setup.sh --log "$setup_log"
echo "[2/4] Configuring the build in $build/"
logged cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TESTS=OFF -DZELTO_BENCH=OFF
echo "[3/4] Building the runtime and the packer"
build_with_progress zelto zelto-pack

run_dir=$build/$name
$dev && run_dir=$build/dev/$name
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$build/zelto" "$run_dir/"
if $dev; then
  logged "$build/zelto-pack" --output "$run_dir/data.zlt" --title "$name" --developer "Zelto Games" \
    --main dev_starter.lua --dir scripts dev_starter.lua
  # Every file and folder of the game, linked: edits land in the game's own
  # folder and are seen by the runtime.
  for entry in "$game"/*; do ln -s "$(realpath "$entry")" "$run_dir/"; done
  echo "[4/4] Running $game from disk: save a change and switch back to the window"
else
  logged "$build/zelto-pack" --output "$run_dir/data.zlt" --title "$name" --developer "Zelto Games" \
    --main main.lua --dir "$game"
  echo "[4/4] Running $game (the first window opens after a 3.5 s boot splash)"
fi

status=0
if [[ -n ${DISPLAY:-} ]]; then
  "$run_dir/zelto" || status=$?
else
  xvfb-run -a "$run_dir/zelto" || status=$?
fi
echo
echo "The game's log: $run_dir/log.txt"
echo "Its saves (pref_path()): ${XDG_DATA_HOME:-$HOME/.local/share}/Zelto Games/$name/"
shopt -s nullglob
crash_logs=("$run_dir"/crash_log_*.txt)
((${#crash_logs[@]})) && echo "Crash logs: ${crash_logs[*]}"
exit "$status"
