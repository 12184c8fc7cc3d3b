#!/usr/bin/env bash
# Configures and builds everything into build/ (the runtime lands at build/zelto).
# Arguments go to CMake's configure step (scripts/test.sh: -DZELTO_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build
