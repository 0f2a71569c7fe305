"""Sets the one monitor of the GNOME desktop on the session bus to the scale
given, for as long as the desktop runs, in mutter's current layout mode.

  python3 scripts/lib/gnome-scale.py SCALE
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

TEMPORARY = 1  # ApplyMonitorsConfig's method that no one has to confirm


def display_config(method, arguments=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, arguments, None,
                         Gio.DBusCallFlags.NONE, -1, None).unpack()


def main(scale):
    serial, monitors, _, _ = display_config("GetCurrentState")
    (connector, _, _, _), modes, _ = monitors[0]
    mode = next(m for m in modes if m[6].get("is-current"))
    if not any(abs(s - scale) < 1e-6 for s in mode[5]):
        sys.exit("gnome-scale: mode %s offers the scales %s" % (mode[0], mode[5]))
    display_config("ApplyMonitorsConfig", GLib.Variant(
        "(uua(iiduba(ssa{sv}))a{sv})",
        (serial, TEMPORARY, [(0, 0, scale, 0, True, [(connector, mode[0], {})])], {})))


if __name__ == "__main__":
    main(float(sys.argv[1]))
