#!/usr/bin/env bash
# Installs the Debian packages Zelto needs.
#
#   scripts/setup.sh [--tests] [--log FILE]
#
# Without --tests: what building and running the runtime and the packer
# needs (also without a display). With --tests: that and what only the tests
# and the benchmarks need. Quick when everything is already there: apt is
# only called for missing packages. A person sees short progress lines; apt's
# whole output goes to the log (default: setup.log in the current folder).
set -euo pipefail

runtime_packages=(
  build-essential g++ cmake ninja-build pkg-config
  libsdl2-dev libluajit-5.1-dev libfreetype-dev libglew-dev libgl-dev libgl1-mesa-dri
  zlib1g-dev libzip-dev liblodepng-dev libmpg123-dev libvorbis-dev
  # Games run without a display on an X server of their own.
  xvfb xauth
  # The text example prints in DejaVu Sans.
  fonts-dejavu-core
)

test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # Test sounds come from encoders independent of our decoders.
  sox libsox-fmt-all lame espeak-ng
  # GIF files are read back by giflib and Pillow; giflib's encoder is the
  # benchmark's reference.
  libgif-dev giflib-tools python3-pil
  # Input's game tests drive real keys and the mouse on Xvfb.
  xdotool
  # Export's tests: MinGW builds small Windows executables and icoutils reads
  # their icons back; unzip and Python read the packages.
  gcc-mingw-w64-i686 binutils-mingw-w64-i686 icoutils unzip python3
)

packages=("${runtime_packages[@]}")
what="the runtime"
log=setup.log
while (($#)); do
  case $1 in
    --tests) packages+=("${test_packages[@]}"); what="the runtime and the tests" ;;
    --log) log=$2; shift ;;
    *) echo "usage: scripts/setup.sh [--tests] [--log FILE]" >&2; exit 2 ;;
  esac
  shift
done
mkdir -p "$(dirname "$log")"

echo "Checking the packages of $what..."
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "All ${#packages[@]} packages are installed."
  exit 0
fi

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

step_log=$log
source "$(dirname "$0")/logged_steps.sh"

echo "Updating the package lists (apt-get update, output in $log)..."
logged $sudo apt-get update

# apt counts what it brings along with the packages asked for.
total=$($sudo apt-get install -s --no-install-recommends "${missing[@]}" 2>>"$log" | grep -c '^Inst ' || true)
if ((total > ${#missing[@]})); then
  echo "Installing ${#missing[@]} packages ($total with what they need): ${missing[*]}"
else
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
fi

# apt's own status lines (download and install percentages) come through
# file descriptor 3; everything else goes to the log. One line for every
# tenth of the way.
set +e
$sudo apt-get -o APT::Status-Fd=3 install -y --no-install-recommends "${missing[@]}" 3>&1 >>"$log" 2>&1 |
  { shown=""
    while IFS=: read -r kind _ percent _; do
      case $kind in
        dlstatus) step="Downloading" ;;
        pmstatus) step="Installing" ;;
        *) continue ;;
      esac
      now="$step $(( ${percent%%.*} / 10 * 10 ))%"
      [[ "$now" == "$shown" ]] || echo "  $now"
      shown=$now
    done; }
status=${PIPESTATUS[0]}
set -e
((status == 0)) || fail_with_log apt-get install "${missing[@]}"
if ((total > ${#missing[@]})); then
  echo "Installed $total packages: the ${#missing[@]} asked for and what they need."
else
  echo "Installed ${#missing[@]} packages."
fi
