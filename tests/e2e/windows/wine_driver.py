"""The end-to-end scenarios' driver for the Windows program: mirelight.exe
under Wine on a private X display with a window manager. A Win32 driver of
our own (driver.cpp), run under the same Wine, finds the windows, fills in
the dialog, presses buttons, reads the boxes and the pixels on the screen.

MIRELIGHT_EXE names the program, MIRELIGHT_DRIVER the driver. One Wine
prefix serves the whole run.
"""

import collections
import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image

from driver import Box, Driver, tree_listing, x_close, x_double_click, x_window_ids

PROGRAM = os.environ.get("MIRELIGHT_EXE", "")
DRIVER = os.environ.get("MIRELIGHT_DRIVER", "")
DIALOG_TITLE = "Select stereogram image"
MESSAGE_TITLE = "Mirelight"
SCREEN = (1280, 1024)

WAIT_MS = 20000
# A box that is still there a while after its OK was pressed lost the press;
# it is pressed again, until this long overall.
DISMISS_MS = 120000
wine_environment = {}

# A window by its title and handle, and whether it is a dialog box.
Window = collections.namedtuple("Window", "title handle kind")


SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib")
MAKE_PREFIX = os.path.join(SCRIPTS, "wine-prefix.sh")
WINE = os.path.join(SCRIPTS, "wine.sh")


def make_prefix():
    """A new Wine prefix for the run, made away from the tests' pipes, its
    settings in wine_environment."""
    prefix = tempfile.mkdtemp(prefix="mirelight-wine-")
    wine_environment.update(os.environ)
    wine_environment.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # Wine reads the command line and file names in the locale's encoding.
        "LC_ALL": "C.UTF-8",
    })
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL}
    subprocess.run([MAKE_PREFIX, prefix], env=wine_environment, check=True, **quiet)
    # One Wine server, and with it Wine's own services and desktop process,
    # for the whole run: started here with no pipe of the tests, which they
    # would otherwise inherit and hold open.
    subprocess.run(["wineserver", "-p"], env=wine_environment, check=True, **quiet)
    subprocess.run([WINE, DRIVER, "gone", "no such window", "0"], env=wine_environment, **quiet)


def set_up_run():
    make_prefix()


def tear_down_run():
    prefix = wine_environment.get("WINEPREFIX")
    if prefix:
        subprocess.run(["wineserver", "-k"], env=wine_environment)
        shutil.rmtree(prefix, ignore_errors=True)


def without_wine_notes(text):
    """Output less Wine's own note about the Z: drive, which every start makes."""
    return "\n".join(line for line in text.splitlines()
                     if not line.startswith("wine: Read access denied for device"))


def windows_path(path):
    """The name Wine gives a file of the Linux tree: / is drive Z:."""
    return "Z:" + path.replace("/", "\\")


class DriverFailed(AssertionError):
    pass


def run_wine(*args):
    """Runs a Windows program to its end: (exit status, output, errors). The
    outputs go through files, not pipes, which a Wine process that it starts
    could hold open after it ends."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run([WINE] + [str(a) for a in args], env=wine_environment,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=600).returncode
        out.seek(0)
        err.seek(0)
        return code, out.read().decode("utf-8"), err.read().decode(errors="replace")


def drive(*args, check=True):
    """Runs one driver command; returns its key=value lines as a dict (child
    lines as a list), or None when it failed and check is false."""
    code, stdout, stderr = run_wine(DRIVER, *args)
    if code != 0:
        if check:
            raise DriverFailed("driver %s: exit %d\n%s\nwindows shown:\n%s" % (
                " ".join(str(a) for a in args), code, without_wine_notes(stderr),
                run_wine(DRIVER, "list")[1]))
        return None
    state = {"child": []}
    for line in stdout.splitlines():
        key, _, value = line.partition("=")
        if key == "child":
            state["child"].append(value)
        else:
            state[key] = value
    return state


def pair(text):
    a, b = text.split()
    return int(a), int(b)


def controls(state):
    """A window's controls by class, from the driver's state of it."""
    found = {}
    for line in state["child"]:
        _, kind, x, y, width, height, text = line.split(" ", 6)
        found[kind] = Box(int(x), int(y), int(width), int(height), text)
    return found


def set_logical_resolution(dpi):
    code, _, _ = run_wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                          "/t", "REG_DWORD", "/d", dpi, "/f")
    assert code == 0, "cannot set the logical resolution"


def double_scale_with_large_text(add_cleanup):
    """Has the programs started from now on see a logical resolution of 192
    dpi, as on a HiDPI panel set to 200 %, and a message font twice its size,
    until add_cleanup's cleanups run (the font at this resolution)."""
    set_logical_resolution(192)
    add_cleanup(set_logical_resolution, 96)
    height = int(drive("message-font")["height"])
    drive("message-font", 2 * height)
    add_cleanup(drive, "message-font", height)


class WineDriver(Driver):
    system = "windows"

    def __init__(self, work):
        self.work = work
        self.helpers = []  # other Windows programs that a test started
        # The Wine account's folders (AppData and the like), as Wine made them.
        self.profile = os.path.join(wine_environment["WINEPREFIX"], "drive_c", "users")

    def start(self, cwd):
        assert PROGRAM and os.path.isfile(PROGRAM), "MIRELIGHT_EXE must name the program"
        assert DRIVER and os.path.isfile(DRIVER), "MIRELIGHT_DRIVER must name the driver"
        self.profile_before = tree_listing(self.profile)
        self.output = open(os.path.join(self.work, "program-output"), "w+b")
        self.process = subprocess.Popen([WINE, PROGRAM], cwd=cwd, env=wine_environment,
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def stop(self):
        for helper in self.helpers + [self.process]:
            if helper.poll() is None:
                helper.kill()
                helper.wait()
        self.output.seek(0)
        output = without_wine_notes(self.output.read().decode(errors="replace"))
        self.output.close()
        return output

    def wait_exit(self, timeout):
        return self.process.wait(timeout=timeout)

    def account_changes(self):
        return tree_listing(self.profile) - self.profile_before

    def choose(self, path):
        name = windows_path(path) if path.startswith("/") else path
        drive("file-name", DIALOG_TITLE, name, WAIT_MS)
        drive("press", DIALOG_TITLE, "ok", WAIT_MS)

    def cancel(self):
        drive("press", DIALOG_TITLE, "cancel", WAIT_MS)

    def wait_dialog(self):
        drive("dialog", DIALOG_TITLE, WAIT_MS)

    def listed_file(self, name):
        return pair(drive("list-item", DIALOG_TITLE, name, WAIT_MS)["centre"])

    def double_click(self, point):
        x_double_click(point)

    def message_box(self):
        box = drive("message", MESSAGE_TITLE, WAIT_MS)
        return Window(MESSAGE_TITLE, box["handle"], "dialog"), box["icon"], box["text"]

    def dismiss_box(self):
        drive("dismiss", MESSAGE_TITLE, DISMISS_MS)

    def window(self, title, timeout=20):
        state = drive("window", title, int(timeout * 1000))
        return Window(title, state["handle"], "window")

    def windows_titled(self, title):
        state = drive("window", title, 0, check=False)
        return [Window(title, state["handle"], "window")] if state else []

    def wait_gone(self, title):
        drive("gone", title, WAIT_MS)

    def state(self, window):
        return drive(window.kind, window.title, WAIT_MS)

    def client_size(self, handle):
        return pair(self.state(handle)["client"])

    def check_frame(self, test, handle, size, close_box):
        """Centred on the screen, with a caption, with or without a close
        box, and neither maximisable nor resizable."""
        state = self.state(handle)
        test.assertEqual(pair(state["screen"]), SCREEN)
        x, y = pair(state["position"])
        outer_w, outer_h = pair(state["outer"])
        test.assertLessEqual(abs(x - (SCREEN[0] - outer_w) // 2), 1, "not centred across")
        test.assertLessEqual(abs(y - (SCREEN[1] - outer_h) // 2), 1, "not centred down")
        test.assertEqual(state["caption"], "1")
        test.assertEqual(state["close_box"], "1" if close_box else "0")
        test.assertEqual(state["maximize_box"], "0")
        test.assertEqual(state["sizing_border"], "0")

    def above(self, upper, lower):
        # The place in the stacking order counts from the top.
        return int(self.state(upper)["stacking"]) < int(self.state(lower)["stacking"])

    def close(self, handle):
        ids = x_window_ids(handle.title)
        assert len(ids) == 1, "one X window titled %r" % handle.title
        x_close(ids[0])

    def close_every_way(self, handle):
        """One from the window manager, one straight to the window (as the
        taskbar sends it)."""
        self.close(handle)
        drive("close", handle.title, WAIT_MS)

    def progress_parts(self, handle):
        parts = controls(self.state(handle))
        return parts.get("Static"), parts.get("msctls_progress32")

    def progress_value(self, handle):
        state = drive("window", handle.title, 0, check=False)
        return state and int(state["progress"])

    def check_label_text_fits(self, test, handle, label):
        """Win32 tells the size of the text in the message font, not where
        the label draws it."""
        text_width, text_height = pair(drive("text-extent", label.text)["extent"])
        test.assertGreater(text_height, 40, "the text is not larger than the label's 20 units")
        test.assertLessEqual(text_height, label.height, "the text is cut")
        test.assertLessEqual(text_width, label.width, "the text is cut at the sides")

    def pixels(self, handle, path):
        path = os.path.splitext(path)[0] + ".ppm"  # what the driver writes
        drive("capture", handle.title, windows_path(path), WAIT_MS)
        with Image.open(path) as shot:
            return shot.convert("RGB")

    def hold_open(self, path):
        """Has another Windows program open path, allowing no sharing, and
        waits until it has."""
        said = os.path.join(self.work, "holder-output")
        with open(said, "wb") as out:
            self.helpers.append(subprocess.Popen(
                [WINE, DRIVER, "hold", windows_path(path), "120"], env=wine_environment,
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL))
        for _ in range(200):
            with open(said, "rb") as out:
                if out.read() == b"held\n":
                    return
            time.sleep(0.1)
        raise AssertionError("the other process did not open the file")


def make_driver(work):
    return WineDriver(work)
