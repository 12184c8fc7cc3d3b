#!/usr/bin/env bash
# Sets up, builds and runs a game the way a shipped game runs: the runtime
# beside a packed project "data.zlt" made by zelto-pack from the game's
# folder.
#
#   scripts/play.sh [EXAMPLE]     a folder of examples/ (hello by default)
#   scripts/play.sh DIR           a game folder holding main.lua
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
cd "$(dirname "$0")/.."

dev=false
if [[ ${1:-} == --dev ]]; then
  dev=true
  shift
fi
target=${1:-hello}
if [[ -f examples/$target/main.lua ]]; then
  game=examples/$target
elif [[ -f $target/main.lua ]]; then
  game=$target
else
  echo "There is no game '$target': give a folder holding main.lua, or an example:" >&2
  echo "  $(ls examples | tr '\n' ' ')" >&2
  exit 2
fi
name=$(basename "$(realpath "$game")")

build=build-play
setup_log=$build/setup.log
mkdir -p "$build"
: >"$setup_log"

step_log=$setup_log
source scripts/logged_steps.sh

# Builds the targets, showing ninja's progress once for every tenth of the
# way; the whole output goes to the set-up log.
build_with_progress() {
  local shown=-1
  set +e
  cmake --build "$build" --target "$@" 2>&1 | tee -a "$setup_log" |
    while IFS= read -r line; do
      if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
        local tenth=$(( BASH_REMATCH[1] * 10 / BASH_REMATCH[2] ))
        if ((tenth != shown)); then
          echo "  building: $(( tenth * 10 ))% (${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps)"
          shown=$tenth
        fi
      fi
    done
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
shopt -s nullglob
crash_logs=("$run_dir"/crash_log_*.txt)
((${#crash_logs[@]})) && echo "Crash logs: ${crash_logs[*]}"
exit "$status"
