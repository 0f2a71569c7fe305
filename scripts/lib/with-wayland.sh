#!/bin/sh
# Runs a command on a private headless Wayland desktop: the sway compositor
# with one 1280x1024 output (in logical pixels) at the given scale, Xwayland
# for X clients, a private D-Bus session bus and a throwaway HOME with its
# own XDG directories. The command talks to the compositor natively
# (GDK_BACKEND=wayland) or, with --xwayland, through Xwayland
# (GDK_BACKEND=x11). Everything is torn down afterwards; the command's exit
# status is passed on.
#
#   scripts/lib/with-wayland.sh [--scale N] [--xwayland] <command> [arguments...]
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

# shellcheck source=scripts/lib/throwaway.sh
. "$(dirname "$0")/throwaway.sh"
throwaway wayland
mkdir "$tmp/sway"
chmod 700 "$tmp/sway"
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
throwaway_pid=$!
throwaway_wait "$tmp/sway/ready" sway "$tmp/sway.log" 600
read -r wayland_display x_display <"$tmp/sway/ready"

throwaway_home
export WAYLAND_DISPLAY="$tmp/sway/$wayland_display"
export DISPLAY="$x_display"
export SWAYSOCK
SWAYSOCK=$(ls "$tmp/sway"/sway-ipc.*.sock)
export GDK_BACKEND="$backend"

status=0
dbus-run-session -- "$@" || status=$?
exit $status
