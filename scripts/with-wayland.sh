#!/bin/sh
# Runs a command on a private headless Wayland desktop: the sway compositor
# with one 1280x1024 output (in logical pixels) at the given scale, Xwayland
# for X clients, a private D-Bus session bus and a throwaway HOME with its
# own XDG directories. The command talks to the compositor natively
# (GDK_BACKEND=wayland) or, with --xwayland, through Xwayland
# (GDK_BACKEND=x11). Everything is torn down afterwards; the command's exit
# status is passed on.
#
#   scripts/with-wayland.sh [--scale N] [--xwayland] <command> [arguments...]
#
# sway does not run as root: when started as root, the compositor runs as
# the user nobody, and the command (still root) reaches it through the
# socket's absolute path and is let onto its Xwayland display.
set -eu
usage() {
  echo "usage: $0 [--scale N] [--xwayland] <command> [arguments...]" >&2
  exit 2
}
scale=1
backend=wayland
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) [ $# -ge 2 ] || usage; scale=$2; shift 2 ;;
    --xwayland) backend=x11; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
case "$scale" in
  1|2) ;;
  *) echo "$0: the scale is 1 or 2" >&2; exit 2 ;;
esac

tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirelight-wayland.XXXXXX")
sway_pid=""
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data" "$tmp/state" "$tmp/runtime" \
  "$tmp/sway"
chmod 700 "$tmp/runtime" "$tmp/sway"
user=$(id -un)
as_sway_user=""
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$tmp"
  chown nobody:nogroup "$tmp/sway"
  as_sway_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi

# Once the compositor runs, a command of its own lets the tests' user onto
# Xwayland (which this also starts) and reports both displays.
cat >"$tmp/sway/config" <<EOF
output HEADLESS-1 mode $((1280 * scale))x$((1024 * scale)) scale $scale
xwayland enable
exec sh -c 'xhost +si:localuser:$user >/dev/null && echo "\$WAYLAND_DISPLAY \$DISPLAY" >"$tmp/sway/ready.new" && mv "$tmp/sway/ready.new" "$tmp/sway/ready"'
EOF

# shellcheck disable=SC2086
env -i PATH="$PATH" HOME="$tmp/sway" XDG_RUNTIME_DIR="$tmp/sway" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  $as_sway_user sway --config "$tmp/sway/config" >"$tmp/sway.log" 2>&1 &
sway_pid=$!
tries=0
while [ ! -s "$tmp/sway/ready" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 600 ] || ! kill -0 "$sway_pid" 2>/dev/null; then
    echo "$0: sway did not start" >&2
    cat "$tmp/sway.log" >&2
    exit 1
  fi
  sleep 0.05
done
read -r wayland_display x_display <"$tmp/sway/ready"

export HOME="$tmp/home"
export XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME="$tmp/cache"
export XDG_DATA_HOME="$tmp/data"
export XDG_STATE_HOME="$tmp/state"
export XDG_RUNTIME_DIR="$tmp/runtime"
unset GDK_SCALE GDK_DPI_SCALE GTK_CSD DBUS_SESSION_BUS_ADDRESS
export WAYLAND_DISPLAY="$tmp/sway/$wayland_display"
export DISPLAY="$x_display"
export SWAYSOCK
SWAYSOCK=$(ls "$tmp/sway"/sway-ipc.*.sock)
export GDK_BACKEND="$backend"

status=0
dbus-run-session -- "$@" || status=$?
exit $status
