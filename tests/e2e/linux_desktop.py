"""The end-to-end scenarios' driver for the Linux program: the program on a
private desktop of scripts/lib/with-display.sh (an X display with a window
manager), scripts/lib/with-wayland.sh (a sway compositor, reached natively or
through Xwayland) or scripts/lib/with-gnome.sh (gnome-shell, reached
natively), driven through the accessibility bus (atspi_driver.py).

MIRELIGHT_BIN names the program.
"""

import functools
import json
import os
import re
import resource
import subprocess
import sys
import time

import gi
from PIL import Image

import atspi_driver as ui
from driver import (VIEWER_TITLE, Box, Driver, tree_listing, x_close, x_double_click,
                    x_stacking, x_window_ids)

PROGRAM = os.environ.get("MIRELIGHT_BIN", "")
DIALOG_TITLE = "Select stereogram image"
MESSAGE_TITLE = "Mirelight"
APP_ID = "io.github.mirelight.Mirelight"  # the desktop entry's and the icon's name
SCREEN = (1280, 1024)  # in the desktop's own (logical) pixels
# Prints the width in pixels of the client area that GTK gives a fixed-size
# window titled argv[1] whose content asks for one pixel: where GTK draws the
# title bar, as wide as the title and the close button take.
NARROWEST_CLIENT = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title=sys.argv[1])
window.set_resizable(False)
content = Gtk.Fixed()
content.set_size_request(1, 1)
window.add(content)
window.show_all()
while Gtk.events_pending():
    Gtk.main_iteration()
print(content.get_allocated_width() * window.get_scale_factor())
"""
# A display scale of 2 and text half as large again.
DOUBLE_SCALE_WITH_LARGE_TEXT = {"GDK_SCALE": "2", "GDK_DPI_SCALE": "1.5"}


gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


@functools.cache
def session_bus():
    """The session bus, held for the whole run: what this process owns there
    lasts as long as its connection."""
    return Gio.bus_get_sync(Gio.BusType.SESSION)


def bus_call(name, path, interface, method, arguments=None):
    """A method call on the session bus; its answer unpacked."""
    return session_bus().call_sync(name, path, interface, method, arguments, None,
                                   Gio.DBusCallFlags.NONE, -1, None).unpack()


def x_geometry(wid):
    """Client (width, height, absolute x, absolute y) of an X window."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
    def field(name):
        return int(re.search(r"%s:\s+(-?\d+)" % re.escape(name), out).group(1))
    return (field("Width"), field("Height"),
            field("Absolute upper-left X"), field("Absolute upper-left Y"))


def x_property(wid, name):
    return subprocess.run(["xprop", "-id", str(wid), name],
                          capture_output=True, text=True).stdout


def frame_extents(wid):
    """(left, right, top, bottom) of the window manager's frame."""
    text = ui.wait_for("frame extents", lambda: re.search(
        r"=\s*(\d+), (\d+), (\d+), (\d+)", x_property(wid, "_NET_FRAME_EXTENTS")), timeout=10)
    return tuple(int(v) for v in text.groups())


class X11Desktop:
    """Xvfb with metacity: the program places its own windows, and the
    window manager's frame follows the functions the program asks for."""

    system = "x11"
    scale = 1  # the program's pixels per logical pixel

    def narrowest_viewer(self, environment):
        return 1  # the window manager's frame follows the client area

    def window_ids(self, title):
        return x_window_ids(title)

    def stacking(self):
        return x_stacking()

    def client_size(self, wid):
        return x_geometry(wid)[:2]

    def screenshot(self, wid, path):
        subprocess.run(["import", "-window", str(wid), path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Image.open(path).convert("RGB")

    def as_shown(self, image):
        return image

    def close(self, wid):
        x_close(wid)

    def check_frame(self, test, wid, size, close_box):
        """Centred on the screen, closable only with a close box, neither
        maximisable nor resizable, and of the desktop entry's class, so that
        a desktop shows it under the program's launcher."""
        left, right, top, bottom = frame_extents(wid)
        _, _, x, y = x_geometry(wid)
        outer_w, outer_h = size[0] + left + right, size[1] + top + bottom
        test.assertLessEqual(abs((x - left) - (SCREEN[0] - outer_w) // 2), 1)
        test.assertLessEqual(abs((y - top) - (SCREEN[1] - outer_h) // 2), 1)
        actions = x_property(wid, "_NET_WM_ALLOWED_ACTIONS")
        (test.assertIn if close_box else test.assertNotIn)("_NET_WM_ACTION_CLOSE", actions)
        test.assertNotIn("_NET_WM_ACTION_MAXIMIZE", actions)
        test.assertNotIn("_NET_WM_ACTION_RESIZE", actions)
        test.assertIn('"%s", "%s"' % (APP_ID, APP_ID), x_property(wid, "WM_CLASS"))


class SwayDesktop:
    """The sway compositor of scripts/lib/with-wayland.sh, reached natively or,
    when GDK_BACKEND is x11, through Xwayland. The compositor places every
    window and draws the frames; its tree gives titles and rectangles in
    logical pixels, grim the output's own pixels."""

    def __init__(self):
        self.native = os.environ.get("GDK_BACKEND") == "wayland"
        self.system = "wayland" if self.native else "xwayland"
        output = json.loads(self.swaymsg("-t", "get_outputs"))[0]
        self.output_scale = int(output["scale"])
        # The program's pixels per logical pixel: a native client draws in
        # the output's pixels, an X client in logical ones, which the
        # compositor scales up.
        self.scale = self.output_scale if self.native else 1

    @staticmethod
    def swaymsg(*args):
        return subprocess.run(["swaymsg", "-r", *args], check=True, capture_output=True,
                              text=True).stdout

    def windows(self):
        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield child
                yield from walk(child)
        return [n for n in walk(json.loads(self.swaymsg("-t", "get_tree")))
                if n.get("pid") is not None]

    def window(self, wid):
        return next(n for n in self.windows() if n["id"] == wid)

    def narrowest_viewer(self, environment):
        return 1  # sway's frame follows the client area

    def window_ids(self, title):
        return [n["id"] for n in self.windows() if n["name"] == title]

    def stacking(self):
        """The floating windows from the bottom up, as sway draws them."""
        return [n["id"] for n in self.windows() if n["type"] == "floating_con"]

    def client_size(self, wid):
        rect = self.window(wid)["window_rect"]
        return rect["width"] * self.scale, rect["height"] * self.scale

    def screenshot(self, wid, path):
        """The client area in the output's pixels, once the compositor has
        framed the window and moved it to where the frame fits."""
        node = ui.wait_for("the window's frame", lambda: next(
            (n for n in self.windows() if n["id"] == wid and n["border"] != "none"), None))
        outer, inner = node["rect"], node["window_rect"]
        subprocess.run(["grim", "-g", "%d,%d %dx%d" % (outer["x"] + inner["x"], outer["y"] + inner["y"],
                                                        inner["width"], inner["height"]), path],
                       check=True)
        return Image.open(path).convert("RGB")

    def as_shown(self, image):
        """A picture drawn at one program pixel per pixel as the output
        shows it: an X client's pixels are scaled up by the compositor."""
        factor = self.output_scale // self.scale
        return image.resize((image.width * factor, image.height * factor), Image.NEAREST)

    def close(self, wid):
        """A real close request, as the frame's close button sends it."""
        self.swaymsg("[con_id=%d] kill" % wid)

    def check_frame(self, test, wid, size, close_box):
        """Of the desktop entry's name, so that a desktop shows it under the
        program's launcher, and fixed in size, which sway tells by floating
        it. Where it goes is the compositor's choice, and sway's frames have
        no close box whatever the window asks for."""
        node = self.window(wid)
        test.assertEqual(node["type"], "floating_con")
        if self.native:
            test.assertEqual(node["app_id"], APP_ID)
        else:
            test.assertEqual(node["window_properties"]["class"], APP_ID)


class GnomeDesktop:
    """The gnome-shell of scripts/lib/with-gnome.sh, reached natively. The
    shell places every window, and GTK draws the frame: its own title bar,
    with a close button where the window may be closed. The shell's test
    extension gives the windows' rectangles in the output's pixels (mutter's
    default layout has no other at any scale), sends close requests and
    clicks; the accessibility bus places the client area under the title
    bar; the shell takes the screenshots."""

    system = "gnome"
    SHELL = "io.github.mirelight.TestShell"  # the extension's name and interface

    @classmethod
    def runs(cls):
        return bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameHasOwner", GLib.Variant("(s)", (cls.SHELL,)))[0]

    def __init__(self):
        # The shell takes screenshots for a few callers alone, the screenshot
        # tool among them, whose name this process takes.
        bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)))
        logical_monitors = bus_call("org.gnome.Mutter.DisplayConfig",
                                    "/org/gnome/Mutter/DisplayConfig",
                                    "org.gnome.Mutter.DisplayConfig", "GetCurrentState")[2]
        self.scale = int(logical_monitors[0][2])  # the program's pixels per logical pixel
        self.screen = (SCREEN[0] * self.scale, SCREEN[1] * self.scale)

    @functools.cache
    def narrowest_viewer(self, environment):
        """The narrowest client area GTK gives the viewer, in the program's
        pixels, for a program with environment's additions."""
        probe = subprocess.Popen([sys.executable, "-c", NARROWEST_CLIENT, VIEWER_TITLE],
                                 env={**os.environ, **dict(environment)},
                                 stdout=subprocess.PIPE, text=True)
        width = int(probe.communicate()[0])
        # Its window, of the viewer's title, is gone once the shell knows.
        ui.wait_for("the probe's window to go",
                    lambda: all(w["pid"] != probe.pid for w in self.windows()))
        return width

    def shell(self, method, arguments=None):
        return bus_call(self.SHELL, "/io/github/mirelight/TestShell", self.SHELL, method,
                        arguments)

    def windows(self):
        return json.loads(self.shell("Windows")[0])

    def window(self, wid):
        return next(w for w in self.windows() if w["id"] == wid)

    def window_ids(self, title):
        return [w["id"] for w in self.windows() if w["title"] == title]

    def stacking(self):
        return [w["id"] for w in self.windows()]

    def frame_node(self, window):
        return ui.App(window["pid"]).window("frame", window["title"])

    def on_screen(self, window, box):
        """A box in the window's toolkit units on the screen, in its pixels."""
        x, y = window["buffer"][:2]
        s = self.scale
        return Box(x + box.x * s, y + box.y * s, box.width * s, box.height * s)

    def client_box(self, wid):
        """The client area on the screen."""
        window = self.window(wid)
        return self.on_screen(window, ui.extents(ui.client_area(self.frame_node(window))))

    def client_size(self, wid):
        box = self.client_box(wid)
        return box.width, box.height

    def close_button(self, wid):
        """The title bar's close button on the screen, or None."""
        window = self.window(wid)
        buttons = ui.find_all(self.frame_node(window), lambda n: ui._role(n) == "push button"
                              and ui._name(n) == "Close" and ui._showing(n))
        return buttons and self.on_screen(window, ui.extents(buttons[0]))

    def screenshot(self, wid, path):
        """The client area, cut from a shot of the whole screen: a shot of an
        area takes it in logical pixels and scales it up."""
        box = self.client_box(wid)
        bus_call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                 "org.gnome.Shell.Screenshot", "Screenshot",
                 GLib.Variant("(bbs)", (False, False, path)))
        with Image.open(path) as screen:
            return screen.convert("RGB").crop((box.x, box.y, box.x + box.width,
                                               box.y + box.height))

    def as_shown(self, image):
        return image

    def close(self, wid):
        """A click on the title bar's close button, or where the window has
        none, a close request as Alt+F4 sends it."""
        button = self.close_button(wid)
        if button:
            assert (button.x >= 0 and button.y >= 0 and button.x + button.width <= self.screen[0]
                    and button.y + button.height <= self.screen[1]), \
                "the close button lies off the %dx%d screen" % self.screen
            self.shell("Click", GLib.Variant("(dd)", (button.x + button.width / 2,
                                                      button.y + button.height / 2)))
        else:
            self.shell("Close", GLib.Variant("(t)", (wid,)))

    def check_frame(self, test, wid, size, close_box):
        """Of the desktop entry's name, so that a desktop shows it under the
        program's launcher, neither maximisable nor resizable, wholly on the
        screen, centred in the work area (as mutter places a modal window),
        and with a close button where it may be closed."""
        def offsets(window):  # from where a window centred in the work area lies
            x, y, width, height = window["frame"]
            area_x, area_y, area_width, area_height = window["work_area"]
            return (abs(x - area_x - (area_width - width) // 2),
                    abs(y - area_y - (area_height - height) // 2))
        # The shell may show a new window before it has placed it.
        window = self.window(wid)
        for _ in range(40):
            if max(offsets(window)) <= 1:
                break
            time.sleep(0.25)
            window = self.window(wid)
        test.assertEqual(window["app_id"], APP_ID)
        test.assertFalse(window["can_maximize"])
        test.assertFalse(window["allows_resize"])
        x, y, width, height = window["frame"]
        test.assertTrue(x >= 0 and y >= 0 and x + width <= self.screen[0]
                        and y + height <= self.screen[1],
                        "the window %s runs off the %s screen" % (window["frame"], self.screen))
        test.assertLessEqual(max(offsets(window)), 1, "not centred in the work area")
        test.assertEqual(bool(self.close_button(wid)), close_box)


desktop = None  # the desktop of this run, once set_up_run has looked


def set_up_run():
    global desktop
    if not os.environ.get("WAYLAND_DISPLAY"):
        desktop = X11Desktop()
    elif GnomeDesktop.runs():
        desktop = GnomeDesktop()
    else:
        desktop = SwayDesktop()


def tear_down_run():
    pass


def double_scale_with_large_text(add_cleanup):
    """Has the programs started from now on draw at a display scale of 2 with
    text half as large again, until add_cleanup's cleanups run."""
    LinuxDriver.environment = DOUBLE_SCALE_WITH_LARGE_TEXT
    add_cleanup(setattr, LinuxDriver, "environment", {})


class LinuxDriver(Driver):
    """The program with an account of its own, so that whatever appears in
    it was written by the program and not by the window manager. Only HOME
    exists, as for a brand-new account."""

    environment = {}  # the program's own additions to the display's settings

    def __init__(self, work):
        self.system = desktop.system
        self.scale = desktop.scale
        self.account_root = os.path.join(work, "account")
        self.account = {}
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.account[var] = os.path.join(self.account_root, var.lower())
        os.makedirs(self.account["HOME"])
        self.titles = {}  # the title of each window handed out

    def start(self, cwd, address_space=None):
        assert PROGRAM and os.access(PROGRAM, os.X_OK), "MIRELIGHT_BIN must name the program"

        def limit():  # in the child, before the program runs: as prlimit --as does
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

        self.process = subprocess.Popen([PROGRAM], cwd=cwd,
                                        env={**os.environ, **self.account, **self.environment},
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        preexec_fn=limit if address_space else None)
        self.app = ui.App(self.process.pid)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        output = self.process.stdout.read().decode(errors="replace")
        self.process.stdout.close()
        return output

    def wait_exit(self, timeout):
        return self.process.wait(timeout=timeout)

    def account_changes(self):
        """Everything in the program's account besides its empty HOME."""
        return tree_listing(self.account_root) - {"home"}

    def choose(self, path):
        chooser = self.app.file_chooser(DIALOG_TITLE)
        entry = ui.location_entry(chooser)
        ui.set_text(entry, path)
        ui.press_until(chooser, "Open", lambda: not ui.shows_text(chooser, entry, path))

    def cancel(self):
        ui.press(self.app.file_chooser(DIALOG_TITLE), "Cancel")

    def wait_dialog(self):
        self.app.file_chooser(DIALOG_TITLE)

    def listed_file(self, name):
        chooser = self.app.file_chooser(DIALOG_TITLE)
        cell = ui.wait_for("%s in the list" % name, lambda: next(iter(ui.find_all(
            chooser, lambda n: ui._name(n) == name and ui._showing(n))), None))
        box = ui.extents(cell, screen=True)
        return box.x + box.width // 2, box.y + box.height // 2

    def double_click(self, point):
        x_double_click(point)

    def message_box(self):
        box, kind, text = self.app.message_box(MESSAGE_TITLE)
        # The toolkit names an alert after its kind; the title is on the window.
        ids = ui.wait_for("a window titled Mirelight",
                          lambda: desktop.window_ids(MESSAGE_TITLE), timeout=10)
        self.box = box
        self.titles[ids[0]] = MESSAGE_TITLE
        return ids[0], kind, text

    def dismiss_box(self):
        ui.press_until(self.box, "OK", lambda: not any(
            ui._role(w) == "alert" for w in self.app.windows()))
        self.wait_gone(MESSAGE_TITLE)

    def window(self, title, timeout=20):
        ids = ui.wait_for("a window titled %r" % title, lambda: desktop.window_ids(title),
                          timeout=timeout)
        assert len(ids) == 1, "one window titled %r, not %d" % (title, len(ids))
        self.titles[ids[0]] = title
        return ids[0]

    def windows_titled(self, title):
        return desktop.window_ids(title)

    def wait_gone(self, title):
        ui.wait_for("%r to close" % title, lambda: not desktop.window_ids(title))

    def client_size(self, handle):
        return desktop.client_size(handle)

    def check_frame(self, test, handle, size, close_box):
        desktop.check_frame(test, handle, size, close_box)

    def above(self, upper, lower):
        """Whether `upper` is drawn over `lower`, once the desktop has stacked
        them: a compositor stacks a window when its first frame arrives, which
        may be a moment after the toolkit shows it."""
        def stacked():
            order = desktop.stacking()
            return order.index(upper) > order.index(lower)
        try:
            return ui.wait_for("the windows' stacking", stacked, timeout=5.0)
        except ui.Timeout:
            return False

    def close(self, handle):
        desktop.close(handle)

    def close_every_way(self, handle):
        """The frame's close box is the only way."""
        desktop.close(handle)

    def progress_parts(self, handle):
        client = ui.client_area(self.app.window("frame", self.titles[handle]))
        origin = ui.extents(client)
        def first(role):
            node = next(iter(ui.find_all(client, lambda n: ui._role(n) == role)), None)
            return node and self.box_of(node, origin, ui._name(node) if role == "label" else "")
        return first("label"), first("progress bar")

    def progress_value(self, handle):
        title = self.titles[handle]
        def probe():  # [the value, or None once the window is gone], or None
            if handle not in desktop.window_ids(title):
                return [None]
            try:
                window = self.app.window("frame", title, timeout=0)
            except ui.Timeout:  # gone from the bus, not yet from the desktop
                return None
            bar = next(iter(ui.find_all(window, lambda n: ui._role(n) == "progress bar")), None)
            return bar and ui.progress_percent(bar)
        return ui.wait_for("the progress bar", probe)[0]

    def box_of(self, node, origin, text=""):
        """The node's Box in program pixels from the client area's origin;
        the bus gives toolkit units from the window's."""
        units = ui.extents(node)
        unit = self.pixels_per_unit()
        box = Box((units.x - origin.x) * unit, (units.y - origin.y) * unit, units.width * unit,
                  units.height * unit, text)
        box.node = node
        return box

    def check_label_text_fits(self, test, handle, label):
        text = ui.text_extents(label.node)
        units = ui.extents(label.node)
        test.assertGreaterEqual(text.y, units.y, "the text is cut at the top")
        test.assertLessEqual(text.y + text.height, units.y + units.height,
                             "the text is cut at the bottom")
        test.assertLessEqual(text.x + text.width, units.x + units.width,
                             "the text is cut at the right")

    def pixels(self, handle, path):
        return desktop.screenshot(handle, path)

    def as_shown(self, image):
        return desktop.as_shown(image)

    def pixels_per_unit(self):
        """The program's pixels per toolkit unit."""
        return int(self.environment.get("GDK_SCALE", desktop.scale))

    def client_for(self, size):
        """Whole toolkit units: the picture, or a pixel more on each side of
        odd length where a unit is two pixels; and no narrower than the
        desktop makes the viewer."""
        unit = self.pixels_per_unit()
        width, height = (-(-side // unit) * unit for side in size)
        return max(width, desktop.narrowest_viewer(tuple(self.environment.items()))), height


def make_driver(work):
    return LinuxDriver(work)

