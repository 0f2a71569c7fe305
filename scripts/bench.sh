#!/bin/sh
# Builds the benchmarks in the default preset and runs them: the processing
# benchmark, ending with the table of this run's ratios, then the loading
# benchmark's table. Extra arguments go to the processing benchmark (e.g.
# --benchmark_filter=FindRepeatPeriod).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target processing_bench loading_bench
./build/default/bench/processing_bench --benchmark_color=false "$@"
exec ./build/default/bench/loading_bench
