#!/usr/bin/env bash
# play.sh's choice of game folder, its run folders, its build progress lines
# and its usage, on a small checkout and small folders of their own. Given
# the built runtime and packer ($1, $2), a game also runs from a run folder.
#
#   tests/play_steps_test.sh [RUNTIME PACKER]
set -u
checkout="$(cd "$(dirname "$0")/.." && pwd)"
runtime=${1:-}
packer=${2:-}
source "$checkout/scripts/play_steps.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }

# A checkout with two examples, and a user's folder holding a game of its
# own, one named like an example, and a folder without main.lua.
mkdir -p "$root/checkout/examples/hello" "$root/checkout/examples/sprites" "$root/home/my_game" \
  "$root/home/games/other" "$root/home/hello" "$root/home/empty"
for d in checkout/examples/hello checkout/examples/sprites home/my_game home/games/other home/hello; do
  : >"$root/$d/main.lua"
done
cd "$root/checkout"

# target, caller's folder, expected game folder ("" when there is none)
cases=(
  "my_game|$root/home|$root/home/my_game"
  "games/other|$root/home|$root/home/games/other"
  "./my_game|$root/home|$root/home/my_game"
  "$root/home/my_game|/|$root/home/my_game"
  "../home/my_game|$root/checkout|$root/home/my_game"
  "sprites|$root/home|$root/checkout/examples/sprites"
  "hello|$root/home|$root/home/hello"
  "hello|$root/checkout|$root/checkout/examples/hello"
  "empty|$root/home|"
  "missing|$root/home|"
  "games/sprites|$root/home|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r target caller expected <<<"$c"
  game=""
  message=$(find_game "$target" "$caller" 2>&1 >/dev/null); status=$?
  find_game "$target" "$caller" 2>/dev/null
  if [[ -n $expected ]]; then
    [[ $status == 0 && $game == "$expected" ]] || fail "'$target' from $caller: '$game' ($status), not $expected"
  else
    [[ $status == 2 && -z $game ]] || fail "'$target' from $caller is taken as '$game' ($status)"
    [[ $message == *"There is no game '$target'"* && $message == *"from the folder you are in"* ]] ||
      fail "'$target' from $caller: the message says '$message'"
    [[ $message == *"hello sprites"* ]] || fail "the message does not name the examples: '$message'"
  fi
done

# ninja's re-check of its build files comes first with a count of its own,
# then the build's steps: only those are shown, once for every tenth.
out=$(printf '%s\n' "[0/2] Re-checking globbed directories..." "[1/2] Re-running CMake..." "-- Configuring done" \
  "[1/20] Building CXX object a.o" "[2/20] Building CXX object b.o" "[3/20] Building CXX object c.o" \
  "warning: something" "[19/20] Linking CXX executable zelto" "[20/20] Linking CXX executable zelto-pack" |
  show_build_progress)
expected="  building: 0% (1 of 20 steps)
  building: 10% (2 of 20 steps)
  building: 90% (19 of 20 steps)
  building: 100% (20 of 20 steps)"
[[ $out == "$expected" ]] || fail "the progress lines are:
$out"

# Run folders, for game names that meet what a build folder holds. The
# build folder holds CMake's and ninja's outputs and the runs of a game made
# before; no run of another game may remove or replace any of them, nor
# stand where one of them is.
build=$root/checkout/build-play
outputs=(zelto zelto-pack build.ninja CMakeCache.txt CMakeFiles/zelto.dir/state .ninja_log setup.log)
for output in "${outputs[@]}"; do
  mkdir -p "$(dirname "$build/$output")"
  echo "$output" >"$build/$output"
done
# Every output unchanged: the same kind of thing holding the same bytes.
outputs_intact() {
  local output
  for output in "${outputs[@]}"; do
    [[ -f $build/$output && ! -L $build/$output && $(cat "$build/$output") == "$output" ]] ||
      { echo "$output"; return 1; }
  done
}
# Makes the run folder of the game folder $1 as play.sh does, in the
# development loop's form when $2 is true; sets $run_dir.
make_run() {
  run_dir=$(run_folder "$build" "$(basename "$1")" "$2")
  fresh_run_folder "$run_dir" "$build/zelto"
  if $2; then link_game_folder "$run_dir" "$1"; fi
}
mkdir -p "$root/games/hello"
echo "hello" >"$root/games/hello/main.lua"
make_run "$root/games/hello" false
hello_run=$run_dir
make_run "$root/games/hello" true
hello_dev_run=$run_dir
echo "hello's log" >"$hello_run/log.txt"
echo "hello's dev log" >"$hello_dev_run/log.txt"

# Game names: build outputs and the folders play.sh keeps its runs in.
names=(zelto zelto-pack build.ninja CMakeCache.txt CMakeFiles setup.log dev games games-dev build-play .ninja_log
  "two words" -rf)
for name in "${names[@]}"; do
  for dev in false true; do
    what="'$name'$($dev && echo " under --dev")"
    game_folder=$root/games/$name
    mkdir -p "$game_folder/levels"
    echo "-- $name" >"$game_folder/main.lua"
    make_run "$game_folder" "$dev" 2>/dev/null
    broken=$(outputs_intact) || fail "a run of $what broke the build output $broken"
    [[ $(cat "$hello_run/log.txt" 2>/dev/null) == "hello's log" &&
       $(cat "$hello_dev_run/log.txt" 2>/dev/null) == "hello's dev log" ]] ||
      fail "a run of $what removed hello's run folders"
    for output in "${outputs[@]}"; do
      [[ $run_dir/ != "$build/$output/"* ]] || fail "$what runs in $run_dir, where the build output $output is"
    done
    # The runtime is linked, not copied: every run shares its bytes.
    [[ -f $run_dir/zelto && ! -L $run_dir/zelto && $run_dir/zelto -ef $build/zelto ]] ||
      fail "$what has no hard link of the runtime in $run_dir"
    if $dev; then
      # The game sees its folder as it is now: a file added after the start
      # too, at the top and in a folder.
      echo "new" >"$game_folder/added.png"
      echo "new" >"$game_folder/levels/added.txt"
      for file in main.lua added.png levels/added.txt; do
        [[ $(cat "$run_dir/game/$file" 2>/dev/null) == "$(cat "$game_folder/$file")" ]] ||
          fail "$what: the game does not see $file in $run_dir/game"
      done
    fi
    rm -rf "$game_folder"
  done
done

# The runtime in a run folder runs the game packed beside it: a hard link
# keeps the folder it was started from, where a symbolic one would make it
# look beside the build's runtime, which /proc/self/exe names.
if [[ -n $runtime && -n $packer ]]; then
  real_build=$root/real-build
  mkdir -p "$real_build" "$root/games/packed"
  cp "$runtime" "$real_build/zelto"
  echo 'log("the packed game runs")' >"$root/games/packed/main.lua"
  for how in hard symbolic; do
    run_dir=$root/$how
    mkdir -p "$run_dir"
    if [[ $how == hard ]]; then fresh_run_folder "$run_dir" "$real_build/zelto"
    else ln -s "$real_build/zelto" "$run_dir/zelto"; fi
    "$packer" --output "$run_dir/data.zlt" --title packed --developer "Zelto Games" --main main.lua \
      --dir "$root/games/packed" >/dev/null || fail "the packer failed"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$root/data timeout 120 "$run_dir/zelto" >/dev/null 2>&1
    status=$?
    ran=false
    grep -qx "  \. the packed game runs" "$run_dir/log.txt" 2>/dev/null && ran=true
    if [[ $how == hard ]]; then
      [[ $status == 0 ]] && $ran || fail "the hard-linked runtime did not run its game ($status)"
    else
      [[ $status != 0 ]] && ! $ran || fail "a symbolic link of the runtime ran the game beside the link"
    fi
  done
fi

# The usage: what to give, where runs land, where saves go; nothing else is
# done.
for options in --help -h "--dev --help"; do
  out=$(cd "$root" && "$checkout/scripts/play.sh" $options 2>&1); status=$?
  [[ $status == 0 ]] || fail "play.sh $options exits with $status"
  for text in "Usage: scripts/play.sh [--dev] [DIR or example]" "build-play/games/NAME/" \
    "build-play/games-dev/NAME/" "~/.local/share/Zelto Games/NAME/"; do
    [[ $out == *"$text"* ]] || fail "play.sh $options does not say '$text':
$out"
  done
done

exit $failed
