#!/bin/sh
# Sets everything up, builds every preset the tests need and runs all tests.
# Exits non-zero when anything fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

status=0
run_preset() {
  preset=$1
  shift
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" "$@" || status=1
}

run_preset default
# The sanitizer builds run the tests labelled for them.
run_preset asan -L sanitize
run_preset tsan -L tsan
# Each fuzz target runs a fixed number of inputs (about 90 s each), six at
# a time: about four minutes for all of them on eight cores.
run_preset fuzz -L fuzz -j 6
exit $status
