#!/bin/sh
# Runs a test binary (with its arguments) in an empty scratch directory and
# fails when the run fails or leaves anything behind there.
set -u
scratch=$(mktemp -d) || exit 1
cd "$scratch" || exit 1
"$@" >/dev/null
status=$?
if [ "$status" -eq 0 ] && [ -n "$(ls -A)" ]; then
  echo "left behind in the working directory:" >&2
  ls -A >&2
  status=1
fi
cd / && rm -rf "$scratch"
exit "$status"
