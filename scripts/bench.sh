#!/bin/sh
# Builds the benchmarks in the default preset and runs them; the table of
# this run's ratios comes last. Extra arguments go to the benchmark program
# (e.g. --benchmark_filter=FindRepeatPeriod).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target processing_bench
exec ./build/default/bench/processing_bench --benchmark_color=false "$@"
