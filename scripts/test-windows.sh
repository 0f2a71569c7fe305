#!/bin/sh
# Builds the Windows program and its tests (scripts/build-windows.sh) and
# runs every test of the windows preset under Wine, on a private display
# (scripts/with-display.sh) with a Wine prefix made for this run and removed
# afterwards (not the preset's own, build/windows/wine). Extra arguments go
# to ctest (e.g. -L e2e, -R processing).
# Exits non-zero when anything fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/build-windows.sh"
# Wine, the display with its window manager (e2e), and the encoders that
# make the library fixtures on this machine (decoders).
"$root/scripts/setup.sh" windows/wine e2e decoders

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/mirelight-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The prefix is made first, away from any display and without Wine's offers
# to install Mono and Gecko. Then one Wine server stays up for the whole run
# on the tests' display, its desktop started before the first test, so that
# each test program starts quickly.
env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
wineserver -w
"$root/scripts/with-display.sh" sh -eu -c '
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1
  status=0
  ctest --test-dir build/windows --output-on-failure "$@" || status=$?
  wineserver -k
  exit $status
' sh "$@"
