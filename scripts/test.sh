#!/usr/bin/env bash
# Sets up (with the tests' packages), builds and runs every test twice: in
# the plain build (build/), where the unit tests run once more in a shuffled
# order and every benchmark also runs once (no figure checked), then in the
# sanitizer build (build-sanitize/: AddressSanitizer and
# UndefinedBehaviorSanitizer, every report fatal), where the game tests run
# the sanitizer-built runtime; then the tests that run threads once more
# under ThreadSanitizer (build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
# Twice as many tests as cores: a test that opens the runtime's first window
# spends 3.5 seconds of its time in the boot splash, mostly asleep between
# frames.
jobs=$(( $(nproc) * 2 ))
scripts/setup.sh --tests --log build/setup.log
# Warnings are errors here: a new warning fails CI. Line tables only:
# nothing here reads more debug information, and the full tables made this
# build 10% slower on two busy cores (686 s against 615 s).
scripts/build.sh -DZELTO_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)
# The unit tests once more in one process, in a shuffled order: a test that
# passes only after the ones registered before it fails here, beside its
# seed, rather than later when a new test shifts the order.
seed=$(( RANDOM % 99999 + 1 ))
echo "Unit tests in a shuffled order: --gtest_shuffle --gtest_random_seed=$seed"
(cd build && ./zelto_unit_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >unit_tests_shuffled.log 2>&1) ||
  { tail -n 60 build/unit_tests_shuffled.log; echo "The shuffled unit tests failed; repeat with: build/zelto_unit_tests --gtest_shuffle --gtest_random_seed=$seed"; exit 1; }
scripts/bench_smoke.sh build
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZE=ON -DZELTO_WERROR=ON >/dev/null
cmake --build build-sanitize
(cd build-sanitize && ctest --output-on-failure -j"$jobs" --timeout 300)
# ThreadSanitizer over the tests that run threads only: the engine and one
# small test program.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TSAN=ON >/dev/null
cmake --build build-tsan --target zelto_thread_tests
(cd build-tsan && ctest --output-on-failure --timeout 600)
