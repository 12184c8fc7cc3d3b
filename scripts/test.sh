#!/usr/bin/env bash
# Sets up (with the tests' packages), builds and runs every test twice: in
# the plain build (build/), where every benchmark also runs once (no figure
# checked), then in the sanitizer build (build-sanitize/: AddressSanitizer and
# UndefinedBehaviorSanitizer, every report fatal), where the game tests run
# the sanitizer-built runtime.
set -euo pipefail
cd "$(dirname "$0")/.."
# Twice as many tests as cores: a test that opens the runtime's first window
# spends 3.5 seconds of its time in the boot splash, mostly asleep between
# frames.
jobs=$(( $(nproc) * 2 ))
scripts/setup.sh --tests --log build/setup.log
# Warnings are errors here: a new warning fails CI.
scripts/build.sh -DZELTO_WERROR=ON
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
scripts/bench_smoke.sh build
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZE=ON -DZELTO_WERROR=ON >/dev/null
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure -j"$jobs" --timeout 300)
