#!/usr/bin/env bash
# play.sh's choice of game folder and its build progress lines, on a small
# checkout and small folders of their own.
set -u
steps="$(cd "$(dirname "$0")/.." && pwd)/scripts/play_steps.sh"
source "$steps"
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

exit $failed
