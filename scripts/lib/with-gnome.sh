#!/bin/sh
# Runs a command on a private headless GNOME desktop: gnome-shell on mutter
# with one virtual monitor at the given scale (1280x1024 device pixels at
# scale 1, 2560x2048 at scale 2, mutter's default physical layout), a private
# session bus with the accessibility bus, a second private bus in place of
# the system bus, whose absence the shell does not survive, and a throwaway
# HOME with its own XDG directories and settings (no notice banners). The
# shell loads the extension in gnome-test-shell/, which leaves the overview
# and lets the tests see and act on its windows. The command talks to the
# shell natively (GDK_BACKEND=wayland). Everything is torn down afterwards;
# the command's exit status is passed on.
#
#   scripts/lib/with-gnome.sh [--scale N] <command> [arguments...]
#
# As root, the script runs itself as the user nobody, and with it the shell,
# the buses and the command: the shell's buses admit only their owner, and a
# shell run as root shows a notice about it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -eq 0 ]; then
  # The system's font caches, valid for every user. Caches written under
  # SOURCE_DATE_EPOCH (as a fresh root's package installs write them) carry
  # that date for their folders' time, so that every other user's programs
  # find them stale and write caches of their own into the account.
  env -u SOURCE_DATE_EPOCH fc-cache
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$here/with-gnome.sh" "$@"
fi
usage() {
  echo "usage: $0 [--scale N] <command> [arguments...]" >&2
  exit 2
}
scale=1
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) [ $# -ge 2 ] || usage; scale=$2; shift 2 ;;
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
. "$here/throwaway.sh"
buses=""
# shellcheck disable=SC2317 # called when the script exits
stop_buses() {
  # shellcheck disable=SC2086
  [ -z "$buses" ] || kill $buses 2>/dev/null || true
}
throwaway gnome stop_buses
throwaway_home
unset DISPLAY WAYLAND_DISPLAY

uuid=test-shell@mirelight.github.io
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CONFIG_HOME/glib-2.0/settings"
cp -r "$here/gnome-test-shell" "$XDG_DATA_HOME/gnome-shell/extensions/$uuid"
export GSETTINGS_BACKEND=keyfile
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<SETTINGS
[org/gnome/shell]
enabled-extensions=['$uuid']

[org/gnome/desktop/notifications]
show-banners=false
SETTINGS

# Starts a bus daemon with the session bus's rules; its address is written
# to $tmp/NAME-bus.
start_bus() {
  dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$tmp/$1-bus" \
    >"$tmp/$1-bus.log" 2>&1 &
  throwaway_pid=$!
  buses="$buses $!"
  throwaway_wait "$tmp/$1-bus" "the $1 bus" "$tmp/$1-bus.log" 100
}
start_bus system
start_bus session
DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$tmp/system-bus")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/session-bus")
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

# The extension owns its name once the shell is up and out of the overview.
gnome-shell --headless --wayland --no-x11 --wayland-display=wayland-mirelight \
  --virtual-monitor "$((1280 * scale))x$((1024 * scale))" >"$tmp/gnome-shell.log" 2>&1 &
throwaway_pid=$!
gdbus wait --session --timeout 60 io.github.mirelight.TestShell || {
  echo "$0: gnome-shell did not start" >&2
  cat "$tmp/gnome-shell.log" >&2
  exit 1
}
if [ "$scale" -ne 1 ]; then
  /usr/bin/python3 "$here/gnome-scale.py" "$scale"
fi

export WAYLAND_DISPLAY=wayland-mirelight
export GDK_BACKEND=wayland
status=0
"$@" || status=$?
exit $status
