"""What the end-to-end scenarios do with the program, and see of it, on any
system: the interface that each system's driver implements (linux_desktop.py
through the accessibility bus, windows/wine_driver.py through a Win32 driver
under Wine), and the helpers both share.

A window is named by the handle that `window` or `message_box` returns;
sizes and places are in the program's own pixels, pictures are PIL images in
the screen's pixels. One driver serves one run of the program:

  start(cwd)              starts the program in cwd
  stop()                  ends it if it still runs; returns what it printed
  wait_exit(timeout)      its exit status once it has ended
  account_changes()       what it added to the folders of its user's account

  choose(path)            enters path (absolute, or a name in the dialog's
                          folder) as the file name in the file dialog, presses Open
  cancel()                presses Cancel in the file dialog
  wait_dialog()           waits until the file dialog shows
  listed_file(name)       where on the screen the dialog lists name: (x, y), once it does
  double_click(point)     double-clicks the pointer's first button at point

  message_box()           the box titled "Mirelight", once it shows: (handle,
                          kind, text), kind "error" or "information" as its icon tells
  dismiss_box()           presses its OK, again while a press was lost, and waits
                          until no window titled "Mirelight" is left

  window(title, timeout)  the handle of the one window (not a dialog) titled
                          title, once it shows
  windows_titled(title)   the handles of the windows titled title shown now
  wait_gone(title)        waits until no window titled title shows
  client_size(handle)     (width, height) of the window's client area
  check_frame(test, handle, size, close_box)
                          asserts the frame that the desktop gives a fixed-size
                          window of the program with a client area of size
  above(upper, lower)     whether window upper is stacked above window lower
  close(handle)           a real close request, as the frame's close box sends it
  close_every_way(handle) every close request that a person can send the window
  progress_parts(handle)  the progress window's (label, bar) as Boxes in its
                          client area, None for a part it lacks
  progress_value(handle)  the progress bar's value in percent, None once the
                          window is gone
  check_label_text_fits(test, handle, label)
                          asserts that the label's text is drawn whole inside it
  pixels(handle, path)    the client area as the screen shows it (saved near path)

and, on Windows only, hold_open(path): another program opens path, allowing
no sharing; on Linux only, start(cwd, address_space): starts the program with
its address space limited to that many bytes.
"""

import os
import re
import subprocess

VIEWER_TITLE = "Mirelight v0.2a"


class Driver:
    """What a driver has unless its system differs."""

    system = ""  # "x11", "wayland", "xwayland" or "windows"
    scale = 1  # the program's pixels per pixel of the desktop's screen size

    def as_shown(self, image):
        """An image drawn by the program at one pixel per pixel, as the
        screen shows it."""
        return image

    def client_for(self, size):
        """The client area that the viewer gives a picture of size."""
        return size

    def picture_left(self, client_width, picture_width):
        """Where across the viewer's client area its picture starts."""
        return (client_width - picture_width) // 2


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
