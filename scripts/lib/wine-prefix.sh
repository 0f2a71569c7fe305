#!/bin/sh
# Makes an initialised Wine prefix in DIR, or else in WINEPREFIX (else in
# Wine's own ~/.wine): quietly, away from any display and without Wine's
# offers to install Mono and Gecko, and waits until Wine has finished with
# it. A prefix made before is left as it is.
#
#   scripts/lib/wine-prefix.sh [DIR]
set -eu
WINEPREFIX=${1:-${WINEPREFIX:-$HOME/.wine}}
export WINEPREFIX
if [ -f "$WINEPREFIX/system.reg" ]; then
  exit 0
fi
mkdir -p "$WINEPREFIX"
env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  "$(dirname "$0")/wine.sh" wineboot -i >/dev/null 2>&1
wineserver -w
