#!/bin/sh
# Runs a command on a private X display: Xvfb (1280x1024x24, a free display
# number, -noreset), the metacity window manager, a private D-Bus session bus
# and a throwaway HOME with its own XDG directories. Everything is torn down
# afterwards; the command's exit status is passed on.
#
#   scripts/lib/with-display.sh <command> [arguments...]
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

# shellcheck source=scripts/lib/throwaway.sh
. "$(dirname "$0")/throwaway.sh"
throwaway display
throwaway_home
unset WAYLAND_DISPLAY GDK_BACKEND

# Xvfb picks a free display number and writes it to the descriptor.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" \
  >"$tmp/xvfb.log" 2>&1 &
throwaway_pid=$!
throwaway_wait "$tmp/display" Xvfb "$tmp/xvfb.log" 200
DISPLAY=":$(head -n1 "$tmp/display" | tr -dc 0-9)"
export DISPLAY

# Inside the private bus: start metacity, wait until it manages the screen,
# run the command, then stop metacity. The window manager's own settings stay
# in memory.
dbus-run-session -- sh -c '
  GSETTINGS_BACKEND=memory metacity --sm-disable --no-composite >"$0/metacity.log" 2>&1 &
  wm=$!
  tries=0
  until wmctrl -m >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 $wm 2>/dev/null; then
      echo "with-display: metacity did not start" >&2
      cat "$0/metacity.log" >&2
      exit 1
    fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill $wm 2>/dev/null || true
  wait $wm 2>/dev/null || true
  exit $status
' "$tmp" "$@"
