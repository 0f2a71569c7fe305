#!/bin/sh
# Runs a command on a private X display: Xvfb (1280x1024x24, a free display
# number, -noreset), the metacity window manager, a private D-Bus session bus
# and a throwaway HOME with its own XDG directories. Everything is torn down
# afterwards; the command's exit status is passed on.
#
#   scripts/with-display.sh <command> [arguments...]
set -eu
if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirelight-display.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data" "$tmp/state" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_DATA_HOME="$tmp/data"
export XDG_STATE_HOME="$tmp/state"
export XDG_RUNTIME_DIR="$tmp/runtime"
unset WAYLAND_DISPLAY GDK_BACKEND GDK_SCALE GDK_DPI_SCALE GTK_CSD DBUS_SESSION_BUS_ADDRESS

# Xvfb picks a free display number and writes it to the descriptor.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" \
  >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
while [ ! -s "$tmp/display" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "$0: Xvfb did not start" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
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
