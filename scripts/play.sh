#!/usr/bin/env bash
# Sets up, builds and runs a game the way a shipped game runs: the runtime
# beside a packed project "data.zlt" made by zelto-pack from the game's
# folder. `scripts/play.sh --help` says how to call it.
#
# Only the runtime and the packer are built, in build-play/ (apart from the
# test build in build/). Set-up and build output goes to build-play/setup.log;
# short progress lines say what is going on. Without a display the game runs
# under xvfb-run. Every example ends by itself after a few seconds.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/play_steps.sh

usage() {
  cat <<'USAGE'
Usage: scripts/play.sh [--dev] [DIR or example]

Builds the runtime and the packer (in build-play/), packs the game and runs it.

  DIR          a game folder holding main.lua, from the folder you are in (or
               absolute); a name with no such folder there is looked for among
               the examples (hello when none is given)
  --dev        the development loop: the game runs from its own folder, so a
               file saved while it runs is loaded again when a window of the
               game gains focus (or when the game calls watch())

A game runs in build-play/games/NAME/ (with --dev: build-play/games-dev/NAME/),
NAME being its folder's name: each run starts that folder afresh, and the
game's log "log.txt" lands there. With --dev, what the game writes lands in
its own folder.
Its saves (pref_path()) go to ~/.local/share/Zelto Games/NAME/ ($XDG_DATA_HOME
in place of ~/.local/share when it is set).
USAGE
}

for arg in "$@"; do
  if [[ $arg == --help || $arg == -h ]]; then
    usage
    exit 0
  fi
done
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

run_dir=$(run_folder "$build" "$name" $dev)
fresh_run_folder "$run_dir" "$build/zelto"
if $dev; then
  logged "$build/zelto-pack" --output "$run_dir/data.zlt" --title "$name" --developer "Zelto Games" \
    --main dev_starter.lua --dir scripts dev_starter.lua
  # The game's folder, linked whole: edits and new files land in the game's
  # own folder and are seen by the runtime.
  link_game_folder "$run_dir" "$game"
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
# A crash log lands in the game's current folder: under --dev its own one,
# where only the logs of this run are shown.
crash_logs=("$run_dir"/crash_log_*.txt)
if $dev; then
  while IFS= read -r -d '' crash_log; do crash_logs+=("$crash_log"); done \
    < <(find "$game" -maxdepth 1 -name 'crash_log_*.txt' -newer "$run_dir/data.zlt" -print0)
fi
((${#crash_logs[@]})) && echo "Crash logs: ${crash_logs[*]}"
exit "$status"
