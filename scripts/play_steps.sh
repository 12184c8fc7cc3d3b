# Sourced by play.sh: which game folder to run, where it runs, and the
# build's progress. Kept apart so that tests/play_steps_test.sh can try them
# without a build.

# Sets $game to the absolute folder of the game named $1: a folder holding
# main.lua, relative to the caller's folder $2 (or absolute), else a folder
# of examples/ in the current folder (the checkout). Otherwise says what was
# looked for and returns 2.
find_game() {
  local target=$1 caller=$2 path
  if [[ $target == /* ]]; then path=$target; else path=$caller/$target; fi
  if [[ -f $path/main.lua ]]; then
    game=$(realpath "$path")
  elif [[ $target != */* && -f examples/$target/main.lua ]]; then
    game=$(realpath "examples/$target")
  else
    echo "There is no game '$target': $path holds no main.lua, and no example has that name." >&2
    echo "Give a folder holding main.lua (from the folder you are in, or absolute), or an example:" >&2
    echo "  $(ls examples | tr '\n' ' ')" >&2
    return 2
  fi
}

# Prints the folder the game named $2 runs in, inside the build folder $1;
# with $3 "true", the development loop's. Runs live in folders of their own,
# "games/" and "games-dev/", where no build output is: a game may be named
# like any of them (zelto, CMakeFiles...).
run_folder() {
  local build=$1 name=$2 dev=$3
  if $dev; then echo "$build/games-dev/$name"; else echo "$build/games/$name"; fi
}

# Makes the run folder $1 afresh (it is only ever made here) with the runtime
# $2 in it. A hard link rather than a copy: every game's run shares the
# runtime's bytes, and the runtime, which finds its folder through
# /proc/self/exe, still looks for "data.zlt" beside the link (through a
# symbolic link it would look beside the build's runtime). Where the file
# system has no hard links, a copy.
fresh_run_folder() {
  rm -rf -- "$1"
  mkdir -p -- "$1"
  ln -- "$2" "$1/zelto" 2>/dev/null || cp -- "$2" "$1/zelto"
}

# Links the game folder $2 whole into the run folder $1 as "game", where the
# development starter runs it: the runtime sees the folder as it is now,
# files added after the start included.
link_game_folder() {
  ln -s -- "$(realpath "$2")" "$1/game"
}

# Reads ninja's output and shows its progress once for every tenth of the
# way. ninja's own re-check of the build files comes first as steps of a
# count of its own ("[0/2] Re-checking globbed directories..."); those are
# not the build's steps.
show_build_progress() {
  local shown=-1 line
  while IFS= read -r line; do
    [[ $line =~ ^\[[0-9]+/[0-9]+\]\ (Re-checking globbed directories|Re-running CMake) ]] && continue
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      local tenth=$(( BASH_REMATCH[1] * 10 / BASH_REMATCH[2] ))
      if ((tenth != shown)); then
        echo "  building: $(( tenth * 10 ))% (${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps)"
        shown=$tenth
      fi
    fi
  done
}
