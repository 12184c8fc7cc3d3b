#!/usr/bin/env bash
# Runs every benchmark once, as briefly as the library allows, to show that
# each still runs to its end. Asserts no figure: it fails only when the
# benchmark binary fails (or is missing).
# Usage: scripts/bench_smoke.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build}/zelto_bench"
if [ ! -x "$bench" ]; then
    echo "bench_smoke: no benchmark binary under ${1:-build}" >&2
    exit 1
fi
# libbenchmark before 1.8 takes the minimum time as plain seconds; later
# ones also take it with an "s" suffix, and warn about the plain form.
"$bench" --benchmark_min_time=0.001 --benchmark_repetitions=1 >/dev/null
echo "bench_smoke: every benchmark ran"
