"""End-to-end tests: the real Mirelight program on a private desktop, driven
through its file dialog, message boxes and windows as a person would drive it.

Run with MIRELIGHT_BIN set to the program, inside scripts/lib/with-display.sh
(an X display with a window manager) or scripts/lib/with-wayland.sh (a
Wayland compositor, which the program reaches natively or through Xwayland).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import atspi_driver as ui  # noqa: E402
import stereograms  # noqa: E402

PROGRAM = os.environ.get("MIRELIGHT_BIN", "")
SCREENSHOT_OUT = os.environ.get("MIRELIGHT_SCREENSHOT_OUT", "")
DIALOG_TITLE = "Select stereogram image"
VIEWER_TITLE = "Mirelight v0.2a"
APP_ID = "io.github.mirelight.Mirelight"  # the desktop entry's and the icon's name
REDUCED_TEXT = "The size of the image has been reduced to fit the current desktop."
SCREEN = (1280, 1024)  # in the desktop's own (logical) pixels
LIMITS = (1152, 922)  # 90 % of the screen, halves to even


def x_window_ids(title):
    out = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True)
    return [int(w) for w in out.stdout.split()]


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


def allowed_actions(wid):
    return x_property(wid, "_NET_WM_ALLOWED_ACTIONS")


def screenshot(wid, path):
    subprocess.run(["import", "-window", str(wid), path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


class X11Desktop:
    """Xvfb with metacity: the program places its own windows, and the
    window manager's frame follows the functions the program asks for."""

    scale = 1  # the program's pixels per logical pixel

    def window_ids(self, title):
        return x_window_ids(title)

    def client_size(self, wid):
        return x_geometry(wid)[:2]

    def screenshot(self, wid, path):
        return screenshot(wid, path)

    def as_shown(self, image):
        return image

    def close(self, wid):
        """A real close request, as the close box sends it."""
        subprocess.run(["wmctrl", "-i", "-c", hex(wid)], check=True)

    def check_frame(self, test, wid, size, close_box):
        """Centred on the screen, closable only with a close box, neither
        maximisable nor resizable, and of the desktop entry's class, so that
        a desktop shows it under the program's launcher."""
        left, right, top, bottom = frame_extents(wid)
        _, _, x, y = x_geometry(wid)
        outer_w, outer_h = size[0] + left + right, size[1] + top + bottom
        test.assertLessEqual(abs((x - left) - (SCREEN[0] - outer_w) // 2), 1)
        test.assertLessEqual(abs((y - top) - (SCREEN[1] - outer_h) // 2), 1)
        actions = allowed_actions(wid)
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

    def window_ids(self, title):
        return [n["id"] for n in self.windows() if n["name"] == title]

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


desktop = SwayDesktop() if os.environ.get("WAYLAND_DISPLAY") else X11Desktop()


def tree_listing(root):
    listing = set()
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            listing.add(os.path.relpath(os.path.join(base, name), root))
    return listing


class Session(unittest.TestCase):
    """Starts the program for each test and checks, at the end, that it left
    nothing behind on disk."""

    environment = {}  # the program's own additions to the display's settings

    def setUp(self):
        self.assertTrue(PROGRAM and os.access(PROGRAM, os.X_OK), "MIRELIGHT_BIN must name the program")
        self.work = tempfile.mkdtemp(prefix="mirelight-e2e-")
        self.pictures = os.path.join(self.work, "pictures")  # what the user picks from
        self.cwd = os.path.join(self.work, "cwd")  # the program's working directory
        self.shots = os.path.join(self.work, "shots")  # the test's own files
        for d in (self.pictures, self.cwd, self.shots):
            os.mkdir(d)
        # The program gets an account of its own, so that whatever appears in
        # it was written by the program and not by the window manager.
        # Only HOME exists, as for a brand-new account.
        self.account_root = os.path.join(self.work, "account")
        self.account = {}
        for var in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.account[var] = os.path.join(self.account_root, var.lower())
        os.makedirs(self.account["HOME"])
        self.pictures_made = set()
        self.process = subprocess.Popen([PROGRAM], cwd=self.cwd, env={**os.environ, **self.account, **self.environment},
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.app = ui.App(self.process.pid)

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        output = self.process.stdout.read().decode(errors="replace")
        self.process.stdout.close()
        if output.strip():
            print("\n[program output]\n" + output, file=sys.stderr)
        shutil.rmtree(self.work, ignore_errors=True)

    def account_listing(self):
        """Everything in the program's account besides its empty HOME."""
        return tree_listing(self.account_root) - {"home"}

    # --- steps a person takes ---------------------------------------------

    def choose(self, path):
        """Types path into the file dialog and presses Open."""
        chooser = self.app.file_chooser(DIALOG_TITLE)
        entry = ui.location_entry(chooser)
        ui.set_text(entry, path)
        ui.press_while_untouched(chooser, "Open", entry, path)

    def cancel(self):
        ui.press(self.app.file_chooser(DIALOG_TITLE), "Cancel")

    def expect_box(self, kind, text):
        box, shown_kind, shown_text = self.app.message_box("Mirelight")
        self.assertEqual(shown_text, text)
        self.assertEqual(shown_kind, kind)
        # The toolkit names an alert after its kind; the title is on the window.
        ui.wait_for("a window titled Mirelight", lambda: desktop.window_ids("Mirelight"), timeout=10)
        ui.press(box, "OK")
        ui.wait_for("message box to close", lambda: not any(
            ui._role(w) == "alert" for w in self.app.windows()))

    def expect_exit(self, code=0):
        self.assertEqual(self.process.wait(timeout=20), code)
        self.assertEqual(self.account_listing(), set(),
                         "the program wrote into the account's folders")
        self.assertEqual(tree_listing(self.cwd), set(), "the program wrote into its directory")
        self.assertEqual(tree_listing(self.pictures), self.pictures_made,
                         "the program wrote beside the pictures")

    def viewer(self):
        ids = ui.wait_for("viewer window", lambda: desktop.window_ids(VIEWER_TITLE))
        self.assertEqual(len(ids), 1)
        return ids[0]

    def close_window(self, wid):
        desktop.close(wid)

    def write_stereogram(self, name, width, height, period, depth=6, seed=3, shape=None):
        self.pictures_made.add(name)
        return stereograms.write_stereogram(self.pictures, name, width, height, period, depth,
                                            seed, shape)

    def write_long_search_picture(self):
        self.pictures_made.add("long.png")
        return stereograms.write_long_search_picture(self.pictures, "long.png")

    def check_viewer(self, width, height):
        """The viewer has a width x height client area and the frame the
        desktop gives a fixed-size window of the program."""
        wid = self.viewer()
        ui.wait_for("viewer size", lambda: desktop.client_size(wid) == (width, height), timeout=10)
        desktop.check_frame(self, wid, (width, height), close_box=True)
        return wid


class TestDialog(Session):
    def test_cancel_ends_the_program_with_exit_code_0(self):
        self.cancel()
        self.expect_exit(0)

    def test_files_that_cannot_be_shown_are_named_in_an_error_box(self):
        not_an_image = os.path.join(self.pictures, "notes.txt")
        with open(not_an_image, "w") as f:
            f.write("just some words, not a picture\n")
        self.pictures_made.add("notes.txt")
        unicode_missing = os.path.join(self.pictures, "Ünïcödé stereo.png")
        cases = [
            (os.path.join(self.pictures, "stereo.jpg"), "The file 'stereo.jpg' does not exist."),
            (unicode_missing, "The file 'Ünïcödé stereo.png' does not exist."),
            (not_an_image, "The file 'notes.txt' does not appear to be a valid image."),
            (self.pictures + "/", None),  # a folder: the dialog opens it, nothing to report
        ]
        for path, text in cases:
            with self.subTest(path=path):
                self.choose(path)
                if text is not None:
                    self.expect_box("error", text)
        # After every box the dialog is back; no viewer was opened.
        self.assertEqual(desktop.window_ids(VIEWER_TITLE), [])
        self.cancel()
        self.expect_exit(0)

    def test_a_double_click_on_a_file_opens_it(self):
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=23)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=24)
        self.choose(first)
        self.close_window(self.check_viewer(first_image.width - 40, first_image.height))
        # The dialog is back in the pictures' folder, where the file is listed.
        chooser = self.app.file_chooser(DIALOG_TITLE)
        cell = ui.wait_for("second.png in the list", lambda: next(iter(ui.find_all(
            chooser, lambda n: ui._name(n) == "second.png" and ui._showing(n))), None))
        box = ui.extents(cell, screen=True)
        subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                        str(box.y + box.height // 2), "click", "--repeat", "2", "1"], check=True)
        self.close_window(self.check_viewer(second_image.width - 50, second_image.height))
        self.cancel()
        self.expect_exit(0)


class TestViewer(Session):
    def test_reveals_a_stereogram_at_one_pixel_per_pixel(self):
        width, height, period = 600, 300, 80
        path, image = self.write_stereogram("small.png", width, height, period,
                                            shape=stereograms.disc(300, 150, 90))
        self.choose(path)
        wid = self.check_viewer(width - period, height)
        expected = desktop.as_shown(stereograms.revealed(image, period))
        shot = desktop.screenshot(wid, os.path.join(self.shots, "shot.png"))
        self.assertEqual(shot.size, expected.size)
        differing = sum(1 for a, b in zip(shot.getdata(), expected.getdata()) if a != b)
        self.assertEqual(differing, 0)
        if SCREENSHOT_OUT:
            shot.save(SCREENSHOT_OUT)
        self.close_window(wid)
        self.app.file_chooser(DIALOG_TITLE)  # closing the viewer brings the dialog back
        ui.wait_for("viewer to close", lambda: not desktop.window_ids(VIEWER_TITLE))
        self.cancel()
        self.expect_exit(0)

    def test_a_large_result_is_reduced_and_the_user_told(self):
        # Revealed 1600 x 1200 -> 1152 x 864 on a 1280 x 1024 screen, and
        # twice that on each side where the screen has twice the pixels.
        scale = desktop.scale
        width, height, period = 1800 * scale, 1200 * scale, 200 * scale
        path, _ = self.write_stereogram("large.png", width, height, period, depth=20)
        self.choose(path)
        wid = self.viewer()  # already visible under the information box
        self.expect_box("information", REDUCED_TEXT)
        self.check_viewer(1152 * scale, 864 * scale)
        self.close_window(wid)
        self.cancel()
        self.expect_exit(0)

    def test_a_long_search_shows_the_progress_window(self):
        self.choose(self.write_long_search_picture())
        progress = ui.wait_for("progress window", lambda: desktop.window_ids("Mirelight"), timeout=60)
        wid = progress[0]
        self.assertEqual(desktop.client_size(wid), (270, 60))
        desktop.check_frame(self, wid, (270, 60), close_box=False)
        window = self.app.window("frame", "Mirelight")
        labels = [ui._name(n) for n in ui.find_all(window, lambda n: ui._role(n) == "label")]
        self.assertIn("Analyzing image...", labels)
        self.assertTrue(ui.find_all(window, lambda n: ui._role(n) == "progress bar"))
        self.close_window(wid)  # a close request changes nothing
        time.sleep(0.5)
        self.assertEqual(desktop.window_ids("Mirelight"), [wid])
        viewer = ui.wait_for("viewer", lambda: desktop.window_ids(VIEWER_TITLE), timeout=120)[0]
        self.expect_box("information", REDUCED_TEXT)
        self.close_window(viewer)
        self.cancel()
        self.expect_exit(0)


class TestAtScale2WithLargeText(Session):
    """A display scale of 2 and text half as large again, as on a HiDPI panel
    with a large-text setting and a desktop font whose line no longer fits
    the label's 20 units."""

    environment = {"GDK_SCALE": "2", "GDK_DPI_SCALE": "1.5"}

    def test_the_progress_window_is_laid_out_in_toolkit_units(self):
        self.choose(self.write_long_search_picture())
        wid = ui.wait_for("progress window", lambda: desktop.window_ids("Mirelight"), timeout=60)[0]
        self.assertEqual(desktop.client_size(wid), (540, 120))
        window = self.app.window("frame", "Mirelight")
        label = ui.find_all(window, lambda n: ui._role(n) == "label")[0]
        bar = ui.find_all(window, lambda n: ui._role(n) == "progress bar")[0]
        text = ui._name(label)
        self.assertEqual(text, "Analyzing image...")
        label_box = ui.extents(label)
        bar_box = ui.extents(bar)
        text_box = ui.text_extents(label)
        self.assertLessEqual(label_box.y + label_box.height, bar_box.y, "the label runs under the bar")
        self.assertGreaterEqual(text_box.y, label_box.y, "the text is cut at the top")
        self.assertLessEqual(text_box.y + text_box.height, label_box.y + label_box.height,
                             "the text is cut at the bottom")
        self.assertLessEqual(text_box.x + text_box.width, label_box.x + label_box.width,
                             "the text is cut at the right")
        viewer = ui.wait_for("viewer", lambda: desktop.window_ids(VIEWER_TITLE), timeout=120)[0]
        self.expect_box("information", REDUCED_TEXT)
        self.close_window(viewer)
        self.cancel()
        self.expect_exit(0)

    def test_an_odd_sized_picture_keeps_one_pixel_per_pixel_and_no_light_seam(self):
        for width, height, period in ((313, 249, 40), (300, 180, 50), (301, 181, 40)):
            with self.subTest(size=(width - period, height)):
                path, image = self.write_stereogram("odd.png", width, height, period)
                self.choose(path)
                wid = self.viewer()
                expected = stereograms.revealed(image, period)
                # Whole toolkit units: the client area is the picture, or one
                # pixel more on a side of odd length.
                client = (expected.width + expected.width % 2,
                          expected.height + expected.height % 2)
                ui.wait_for("viewer size", lambda: desktop.client_size(wid) == client, timeout=10)
                shot = desktop.screenshot(wid, os.path.join(self.shots, "odd.png"))
                self.assertEqual(shot.crop((0, 0) + expected.size).tobytes(), expected.tobytes())
                seam = [shot.getpixel((x, y)) for x in range(client[0]) for y in range(client[1])
                        if x >= expected.width or y >= expected.height]
                self.assertEqual(set(seam) - {(0, 0, 0)}, set(), "a light seam")
                self.close_window(wid)
                ui.wait_for("viewer to close", lambda: not desktop.window_ids(VIEWER_TITLE))
        self.cancel()
        self.expect_exit(0)


class TestWholeSession(Session):
    def test_the_dialog_opens_in_the_last_pictures_folder(self):
        # A bare name is taken in the folder the dialog is in: the pictures'
        # folder once a picture from there was chosen.
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=21)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=22)
        self.choose(first)
        self.close_window(self.check_viewer(first_image.width - 40, first_image.height))
        self.choose("second.png")
        self.close_window(self.check_viewer(second_image.width - 50, second_image.height))
        self.cancel()
        self.expect_exit(0)

    def test_several_passes_in_one_process(self):
        first, first_image = self.write_stereogram("first.png", 500, 200, 70, seed=11)
        second, second_image = self.write_stereogram("second.bmp", 400, 260, 60, seed=12)
        self.choose(os.path.join(self.pictures, "missing.png"))
        self.expect_box("error", "The file 'missing.png' does not exist.")
        for path, image, period in ((first, first_image, 70), (second, second_image, 60)):
            self.choose(path)
            wid = self.check_viewer(image.width - period, image.height)
            shot = desktop.screenshot(wid, os.path.join(self.shots, "pass.png"))
            self.assertEqual(list(shot.getdata()),
                             list(desktop.as_shown(stereograms.revealed(image, period)).getdata()))
            self.close_window(wid)
        self.cancel()
        self.expect_exit(0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
