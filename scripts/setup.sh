#!/usr/bin/env bash
# Installs every Debian package Zelto needs to build, test and run headless.
# Quick when everything is already there: apt is only called for missing packages.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config
  libsdl2-dev libluajit-5.1-dev libfreetype-dev libglew-dev libgl-dev libgl1-mesa-dri
  zlib1g-dev libzip-dev liblodepng-dev libmpg123-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Test sounds come from encoders independent of our decoders.
  sox libsox-fmt-all lame espeak-ng
  # GIF files are read back by giflib and Pillow; giflib's encoder is the
  # benchmark's reference.
  libgif-dev giflib-tools python3-pil
  # Input's game tests drive real keys and the mouse on Xvfb.
  xvfb xauth xdotool
  # Export's tests: MinGW builds small Windows executables and icoutils reads
  # their icons back; unzip and Python read the packages.
  gcc-mingw-w64-i686 binutils-mingw-w64-i686 icoutils unzip python3
  # Text tests compare with FreeType rendering a real TrueType font.
  fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
