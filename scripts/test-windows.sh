#!/bin/sh
# Builds the Windows program and its tests (scripts/build-windows.sh) and
# runs every test of the windows preset under Wine, on a private display
# (scripts/lib/with-display.sh) with a Wine prefix made for this run and
# removed afterwards (not the preset's own, build/windows/wine). Extra
# arguments go to ctest (e.g. -L e2e, -R processing).
# Exits non-zero when anything fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/build-windows.sh"
# Wine, the display with its window manager (e2e), and the encoders that
# make the library fixtures on this machine (decoders).
"$root/scripts/setup.sh" windows/wine e2e decoders

# The prefix is made first, away from any display. Then one Wine server
# stays up for the whole run on the tests' display, its desktop started
# before the first test, so that each test program starts quickly.
# shellcheck source=scripts/lib/throwaway.sh
. "$root/scripts/lib/throwaway.sh"
throwaway_wine wine
"$root/scripts/lib/with-display.sh" sh -eu -c '
  wineserver -p
  scripts/lib/wine.sh cmd /c exit >/dev/null 2>&1
  status=0
  ctest --test-dir build/windows --output-on-failure "$@" || status=$?
  wineserver -k
  exit $status
' sh "$@"
