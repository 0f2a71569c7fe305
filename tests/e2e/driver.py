"""What the end-to-end scenarios do with the program, and see of it, on any
system: the interface that each system's driver implements (linux_desktop.py
through the accessibility bus, windows/wine_driver.py through a Win32 driver
under Wine), and the helpers both share.

A window is named by the handle that `window` returns; sizes and places are
in the program's own pixels, pictures are PIL images in the screen's pixels.
"""

import os
import re
import subprocess


class Driver:
    """One run of the program on one system's desktop."""

    system = ""  # "x11", "wayland", "xwayland" or "windows"
    scale = 1  # the program's pixels per pixel of the desktop's screen size

    def start(self, cwd):
        """Starts the program in cwd."""
        raise NotImplementedError

    def stop(self):
        """Ends the program if it still runs; returns what it printed."""
        raise NotImplementedError

    def wait_exit(self, timeout):
        """The program's exit status once it has ended."""
        raise NotImplementedError

    def account_changes(self):
        """What the program added to the folders of its user's account."""
        raise NotImplementedError

    # --- the file dialog ----------------------------------------------------

    def choose(self, path):
        """Enters path (absolute, or a name in the dialog's folder) as the
        file name in the file dialog and presses Open."""
        raise NotImplementedError

    def cancel(self):
        """Presses Cancel in the file dialog."""
        raise NotImplementedError

    def wait_dialog(self):
        """Waits until the file dialog shows."""
        raise NotImplementedError

    def listed_file(self, name):
        """Where on the screen the file dialog lists name: (x, y), once it does."""
        raise NotImplementedError

    def double_click(self, point):
        """Double-clicks the pointer's first button at point on the screen."""
        raise NotImplementedError

    # --- message boxes ------------------------------------------------------

    def message_box(self):
        """The message box titled "Mirelight", once it shows: (kind, text),
        kind "error" or "information" as its icon tells."""
        raise NotImplementedError

    def dismiss_box(self):
        """Presses the message box's OK, again while a press was lost, and
        waits until no window titled "Mirelight" is left."""
        raise NotImplementedError

    # --- windows ------------------------------------------------------------

    def window(self, title, timeout=20):
        """The handle of the one window (not a dialog) titled title, once it
        shows."""
        raise NotImplementedError

    def windows_titled(self, title):
        """The handles of the windows titled title shown now."""
        raise NotImplementedError

    def wait_gone(self, title):
        """Waits until no window titled title shows."""
        raise NotImplementedError

    def client_size(self, handle):
        """(width, height) of the window's client area."""
        raise NotImplementedError

    def check_frame(self, test, handle, size, close_box):
        """Asserts the frame that the desktop gives a fixed-size window of the
        program with a client area of size, with or without a close box."""
        raise NotImplementedError

    def above(self, upper, lower):
        """Whether window upper is stacked above window lower."""
        raise NotImplementedError

    def close(self, handle):
        """A real close request, as the frame's close box sends it."""
        raise NotImplementedError

    def close_every_way(self, handle):
        """Every close request that a person can send the window."""
        raise NotImplementedError

    def progress_parts(self, handle):
        """The progress window's (label, bar): Boxes in its client area."""
        raise NotImplementedError

    def check_label_text_fits(self, test, handle, label):
        """Asserts that the label's text is drawn whole inside it."""
        raise NotImplementedError

    # --- pixels -------------------------------------------------------------

    def pixels(self, handle, path):
        """The window's client area as the screen shows it (saved as path)."""
        raise NotImplementedError

    def as_shown(self, image):
        """An image drawn by the program at one pixel per pixel, as the
        screen shows it."""
        return image

    def client_for(self, size):
        """The client area that the viewer gives a picture of size."""
        return size


class Box:
    """A control's rectangle, and its text."""

    def __init__(self, x, y, width, height, text=""):
        self.x, self.y, self.width, self.height, self.text = x, y, width, height, text


def tree_listing(root):
    """Every file and folder under root, relative to it."""
    listing = set()
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            listing.add(os.path.relpath(os.path.join(base, name), root))
    return listing


# --- an X server's windows (X11, Xwayland, Wine) -----------------------------

def x_window_ids(title):
    out = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True)
    return [int(w) for w in out.stdout.split()]


def x_close(wid):
    """A real close request, as the window manager's close box sends it."""
    subprocess.run(["wmctrl", "-i", "-c", hex(wid)], check=True)


def x_stacking():
    """The X clients' windows from the bottom of the stacking order up."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"],
                         capture_output=True, text=True).stdout
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def x_double_click(point):
    x, y = point
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y),
                    "click", "--repeat", "2", "1"], check=True)
