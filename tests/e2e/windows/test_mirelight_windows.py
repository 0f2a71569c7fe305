"""End-to-end tests of the Windows program: mirelight.exe under Wine on a
private X display with a window manager, driven through its file dialog,
message boxes and windows as a person would drive it. A Win32 driver of our
own (driver.cpp), run under the same Wine, finds the windows, fills in the
dialog, presses buttons, reads the boxes and the pixels on the screen.

Run inside scripts/lib/with-display.sh with MIRELIGHT_EXE naming the program
and MIRELIGHT_DRIVER the driver. One Wine prefix serves the whole run.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from PIL import Image  # noqa: E402

import stereograms  # noqa: E402

PROGRAM = os.environ.get("MIRELIGHT_EXE", "")
DRIVER = os.environ.get("MIRELIGHT_DRIVER", "")
DIALOG_TITLE = "Select stereogram image"
VIEWER_TITLE = "Mirelight v0.2a"
MESSAGE_TITLE = "Mirelight"
PROGRESS_TITLE = "Mirelight"
REDUCED_TEXT = "The size of the image has been reduced to fit the current desktop."
SCREEN = (1280, 1024)
LIMITS = (1152, 922)  # 90 % of the screen, halves to even

WAIT_MS = 20000
wine_environment = {}


def setUpModule():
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
    make_prefix = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                               "scripts", "lib", "wine-prefix.sh")
    subprocess.run([make_prefix, prefix], env=wine_environment, check=True, **quiet)
    # One Wine server, and with it Wine's own services and desktop process,
    # for the whole run: started here with no pipe of the tests, which they
    # would otherwise inherit and hold open.
    subprocess.run(["wineserver", "-p"], env=wine_environment, check=True, **quiet)
    subprocess.run(["wine", DRIVER, "gone", "no such window", "0"], env=wine_environment, **quiet)


def tearDownModule():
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
        code = subprocess.run(["wine"] + [str(a) for a in args], env=wine_environment,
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


class Control:
    def __init__(self, line):
        self.id, self.kind, x, y, width, height, self.text = line.split(" ", 6)
        self.x, self.y, self.width, self.height = int(x), int(y), int(width), int(height)


def controls(state):
    """A window's controls by class, from the driver's state of it."""
    return {c.kind: c for c in map(Control, state["child"])}


def x_window_ids(title):
    out = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
        capture_output=True, text=True)
    return [int(w) for w in out.stdout.split()]


def tree_listing(root):
    listing = set()
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            listing.add(os.path.relpath(os.path.join(base, name), root))
    return listing


class Session(unittest.TestCase):
    """Starts the program for each test and checks, at the end, that it left
    nothing behind in the account's folders, beside the pictures or in its
    working directory."""

    def setUp(self):
        self.assertTrue(PROGRAM and os.path.isfile(PROGRAM), "MIRELIGHT_EXE must name the program")
        self.assertTrue(DRIVER and os.path.isfile(DRIVER), "MIRELIGHT_DRIVER must name the driver")
        self.work = tempfile.mkdtemp(prefix="mirelight-e2e-")
        self.pictures = os.path.join(self.work, "pictures")  # what the user picks from
        self.cwd = os.path.join(self.work, "cwd")  # the program's working directory
        self.shots = os.path.join(self.work, "shots")  # the test's own files
        for d in (self.pictures, self.cwd, self.shots):
            os.mkdir(d)
        self.pictures_made = set()
        self.helpers = []
        # The Wine account's folders (AppData and the like), as Wine made them.
        self.profile = os.path.join(wine_environment["WINEPREFIX"], "drive_c", "users")
        self.profile_before = tree_listing(self.profile)
        self.output = open(os.path.join(self.work, "program-output"), "w+b")
        self.process = subprocess.Popen(["wine", PROGRAM], cwd=self.cwd, env=wine_environment,
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def tearDown(self):
        for helper in self.helpers + [self.process]:
            if helper.poll() is None:
                helper.kill()
                helper.wait()
        self.output.seek(0)
        output = without_wine_notes(self.output.read().decode(errors="replace"))
        self.output.close()
        if output.strip():
            print("\n[program output]\n" + output, file=sys.stderr)
        shutil.rmtree(self.work, ignore_errors=True)

    # --- steps a person takes ---------------------------------------------

    def choose(self, path):
        """Enters path as the file name in the dialog and presses Open."""
        name = windows_path(path) if path.startswith("/") else path
        drive("file-name", DIALOG_TITLE, name, WAIT_MS)
        drive("press", DIALOG_TITLE, "ok", WAIT_MS)

    def cancel(self):
        drive("press", DIALOG_TITLE, "cancel", WAIT_MS)

    def expect_box(self, kind, text):
        box = drive("message", MESSAGE_TITLE, WAIT_MS)
        self.assertEqual(box["text"], text)
        self.assertEqual(box["icon"], kind)
        drive("press", MESSAGE_TITLE, "ok", WAIT_MS)
        drive("gone", MESSAGE_TITLE, WAIT_MS)
        return box

    def expect_exit(self, code=0):
        self.assertEqual(self.process.wait(timeout=30), code)
        self.assertEqual(tree_listing(self.profile) - self.profile_before, set(),
                         "the program wrote into the account's folders")
        self.assertEqual(tree_listing(self.cwd), set(), "the program wrote into its directory")
        self.assertEqual(tree_listing(self.pictures), self.pictures_made,
                         "the program wrote beside the pictures")

    def viewer(self):
        return drive("window", VIEWER_TITLE, WAIT_MS)

    def close_window(self, title):
        """A real close request, as the window manager's close box sends it."""
        ids = x_window_ids(title)
        self.assertEqual(len(ids), 1, "one X window titled %r" % title)
        subprocess.run(["wmctrl", "-i", "-c", hex(ids[0])], check=True)

    def close_viewer(self):
        self.close_window(VIEWER_TITLE)
        drive("gone", VIEWER_TITLE, WAIT_MS)

    def write_stereogram(self, name, width, height, period, depth=6, seed=3, shape=None):
        self.pictures_made.add(name)
        return stereograms.write_stereogram(self.pictures, name, width, height, period, depth,
                                            seed, shape)

    def write_long_search_picture(self):
        self.pictures_made.add("long.png")
        return stereograms.write_long_search_picture(self.pictures, "long.png")

    def check_viewer(self, width, height):
        """The viewer has a width x height client area, is centred on the
        screen and offers a close box but neither maximise nor resize."""
        state = self.viewer()
        self.assertEqual(pair(state["client"]), (width, height))
        self.assertEqual(pair(state["screen"]), SCREEN)
        x, y = pair(state["position"])
        outer_w, outer_h = pair(state["outer"])
        self.assertLessEqual(abs(x - (SCREEN[0] - outer_w) // 2), 1, "not centred across")
        self.assertLessEqual(abs(y - (SCREEN[1] - outer_h) // 2), 1, "not centred down")
        self.assertEqual(state["caption"], "1")
        self.assertEqual(state["close_box"], "1")
        self.assertEqual(state["maximize_box"], "0")
        self.assertEqual(state["sizing_border"], "0")
        return state

    def check_revealed(self, image, period):
        """What the viewer shows is the revealed image, pixel for pixel."""
        expected = stereograms.revealed(image, period)
        state = self.check_viewer(expected.width, expected.height)
        shot_path = os.path.join(self.shots, "shot.ppm")
        # The first paint may still be on its way to the screen.
        for _ in range(20):
            drive("capture", VIEWER_TITLE, windows_path(shot_path), WAIT_MS)
            with Image.open(shot_path) as shot:
                shot = shot.convert("RGB")
            if shot.tobytes() == expected.tobytes():
                break
            time.sleep(0.25)
        self.assertEqual(shot.size, expected.size)
        differing = sum(1 for a, b in zip(shot.getdata(), expected.getdata()) if a != b)
        self.assertEqual(differing, 0)
        return state


class TestDialog(Session):
    def test_cancel_ends_the_program_with_exit_code_0(self):
        self.cancel()
        self.expect_exit(0)

    def test_files_that_cannot_be_shown_are_named_in_an_error_box(self):
        not_an_image = os.path.join(self.pictures, "notes.txt")
        with open(not_an_image, "w") as f:
            f.write("just some words, not a picture\n")
        self.pictures_made.add("notes.txt")
        folder = os.path.join(self.pictures, "more")
        os.mkdir(folder)
        self.write_stereogram(os.path.join("more", "inside.png"), 120, 60, 30)
        self.pictures_made.add("more")
        cases = [
            (os.path.join(self.pictures, "stereo.jpg"), "The file 'stereo.jpg' does not exist."),
            (os.path.join(self.pictures, "Ünïcödé stereo.png"),
             "The file 'Ünïcödé stereo.png' does not exist."),
            (not_an_image, "The file 'notes.txt' does not appear to be a valid image."),
            (folder + "/", None),  # a folder: the dialog opens it, nothing to report
        ]
        for path, text in cases:
            with self.subTest(path=path):
                self.choose(path)
                if text is not None:
                    self.expect_box("error", text)
        # The dialog lists the folder's picture.
        drive("list-item", DIALOG_TITLE, "inside.png", WAIT_MS)
        # After every box the dialog is back; no viewer was opened.
        self.assertIsNone(drive("window", VIEWER_TITLE, 0, check=False))
        self.cancel()
        self.expect_exit(0)

    def test_a_double_click_on_a_file_opens_it(self):
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=23)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=24)
        self.choose(first)
        self.check_viewer(first_image.width - 40, first_image.height)
        self.close_viewer()
        # The dialog is back in the pictures' folder, where the file is listed.
        x, y = pair(drive("list-item", DIALOG_TITLE, "second.png", WAIT_MS)["centre"])
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y),
                        "click", "--repeat", "2", "1"], check=True)
        self.check_viewer(second_image.width - 50, second_image.height)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_a_file_held_open_by_another_process_is_not_a_valid_image(self):
        path, _ = self.write_stereogram("held.png", 200, 100, 40)
        said = os.path.join(self.shots, "holder-output")
        with open(said, "wb") as out:
            self.helpers.append(subprocess.Popen(
                ["wine", DRIVER, "hold", windows_path(path), "120"], env=wine_environment,
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL))
        for _ in range(200):
            with open(said, "rb") as out:
                if out.read() == b"held\n":
                    break
            time.sleep(0.1)
        else:
            self.fail("the other process did not open the file")
        # The name exists, so it is not reported missing: the picture cannot be read.
        self.choose(path)
        self.expect_box("error", "The file 'held.png' does not appear to be a valid image.")
        self.assertIsNone(drive("window", VIEWER_TITLE, 0, check=False))
        self.cancel()
        self.expect_exit(0)


class TestViewer(Session):
    def test_reveals_a_stereogram_at_one_pixel_per_pixel(self):
        cases = [
            (600, 300, 80, stereograms.disc(300, 150, 90)),
            (313, 249, 40, None),  # odd sizes
        ]
        for width, height, period, shape in cases:
            with self.subTest(size=(width, height, period)):
                path, image = self.write_stereogram("small.png", width, height, period,
                                                    shape=shape)
                self.choose(path)
                self.check_revealed(image, period)
                self.close_viewer()
        # Closing the viewer brings the dialog back.
        drive("dialog", DIALOG_TITLE, WAIT_MS)
        self.cancel()
        self.expect_exit(0)

    def test_a_narrow_result_keeps_its_width_and_is_centred(self):
        # Narrower than the system's smallest captioned window (some 110
        # pixels). A picture of one colour has no period, so on the first
        # passes of a process its revealed image is as wide as it is (and
        # black); the stereogram, whose period then stays, comes last.
        plain = []
        for width in (1, 8):
            name = "plain-%d.png" % width
            image = Image.new("RGB", (width, 48), (90, 140, 30))
            image.save(os.path.join(self.pictures, name))
            self.pictures_made.add(name)
            plain.append((os.path.join(self.pictures, name), image, 0))
        stereogram = self.write_stereogram("narrow.png", 80, 48, 16) + (16,)
        for path, image, period in plain + [stereogram]:
            with self.subTest(width=image.width - period):
                self.choose(path)
                self.check_revealed(image, period)
                self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_a_non_ascii_file_name_opens(self):
        path, image = self.write_stereogram("stéréo ü.png", 300, 160, 50, seed=7)
        self.choose(path)
        self.check_revealed(image, 50)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_a_large_result_is_reduced_and_the_user_told(self):
        # Revealed 1600 x 1200 -> 1152 x 864 on a 1280 x 1024 screen: as wide
        # as the limits allow.
        width, height, period = 1800, 1200, 200
        path, _ = self.write_stereogram("large.png", width, height, period, depth=20)
        self.choose(path)
        box = drive("message", MESSAGE_TITLE, WAIT_MS)
        self.assertEqual((box["text"], box["icon"]), (REDUCED_TEXT, "information"))
        # The viewer is already shown, under the box.
        viewer = self.viewer()
        box = drive("dialog", MESSAGE_TITLE, WAIT_MS)
        self.assertLess(int(box["stacking"]), int(viewer["stacking"]), "the viewer hides the box")
        drive("press", MESSAGE_TITLE, "ok", WAIT_MS)
        drive("gone", MESSAGE_TITLE, WAIT_MS)
        self.check_viewer(LIMITS[0], 1200 * LIMITS[0] // 1600)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_a_long_search_shows_the_progress_window(self):
        self.choose(self.write_long_search_picture())
        progress = drive("window", PROGRESS_TITLE, 60000)
        self.assertEqual(pair(progress["client"]), (270, 60))
        self.assertEqual(progress["close_box"], "0")
        self.assertEqual(controls(progress)["Static"].text, "Analyzing image...")
        self.assertIn("msctls_progress32", controls(progress))
        # Close requests change nothing: one from the window manager, one
        # straight to the window.
        self.close_window(PROGRESS_TITLE)
        drive("close", PROGRESS_TITLE, WAIT_MS)
        time.sleep(0.5)
        self.assertEqual(drive("window", PROGRESS_TITLE, 0)["handle"], progress["handle"])
        drive("window", VIEWER_TITLE, 180000)
        self.expect_box("information", REDUCED_TEXT)
        self.assertIsNone(drive("window", PROGRESS_TITLE, 0, check=False))
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)


class TestAtDoubleResolutionWithLargeText(Session):
    """A logical resolution of 192 dpi, as on a HiDPI panel set to 200 %, and a
    message font twice its size, whose line no longer fits the label's 20
    units."""

    @classmethod
    def set_logical_resolution(cls, dpi):
        code, _, _ = run_wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                              "/t", "REG_DWORD", "/d", dpi, "/f")
        assert code == 0, "cannot set the logical resolution"

    @classmethod
    def setUpClass(cls):
        # Both are read by the programs started afterwards, and restored for
        # the other tests (the font at this resolution) even when this fails.
        cls.set_logical_resolution(192)
        cls.addClassCleanup(cls.set_logical_resolution, 96)
        height = int(drive("message-font")["height"])
        drive("message-font", 2 * height)
        cls.addClassCleanup(drive, "message-font", height)

    def test_the_progress_window_is_laid_out_in_toolkit_units(self):
        self.choose(self.write_long_search_picture())
        progress = drive("window", PROGRESS_TITLE, 60000)
        self.assertEqual(pair(progress["client"]), (540, 120))
        parts = controls(progress)
        label, bar = parts["Static"], parts["msctls_progress32"]
        self.assertEqual(label.text, "Analyzing image...")
        self.assertEqual((bar.x, bar.y, bar.width, bar.height), (20, 60, 500, 40))
        self.assertEqual((label.x, label.width), (20, 500))
        self.assertLessEqual(label.y + label.height, bar.y, "the label runs under the bar")
        self.assertGreaterEqual(label.y, 0, "the label runs over the top")
        text_width, text_height = pair(drive("text-extent", label.text)["extent"])
        self.assertGreater(text_height, 40, "the text is not larger than the label's 20 units")
        self.assertLessEqual(text_height, label.height, "the text is cut")
        self.assertLessEqual(text_width, label.width, "the text is cut at the sides")
        drive("window", VIEWER_TITLE, 180000)
        self.expect_box("information", REDUCED_TEXT)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_an_odd_sized_picture_keeps_one_pixel_per_pixel(self):
        path, image = self.write_stereogram("odd.png", 313, 249, 40)
        self.choose(path)
        self.check_revealed(image, 40)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)


class TestWholeSession(Session):
    def test_the_dialog_opens_in_the_last_pictures_folder(self):
        # A bare name is taken in the folder the dialog is in: the pictures'
        # folder once a picture from there was chosen.
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=21)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=22)
        self.choose(first)
        self.check_viewer(first_image.width - 40, first_image.height)
        self.close_viewer()
        self.choose("second.png")
        self.check_viewer(second_image.width - 50, second_image.height)
        self.close_viewer()
        self.cancel()
        self.expect_exit(0)

    def test_several_passes_in_one_process(self):
        first, first_image = self.write_stereogram("first.png", 500, 200, 70, seed=11)
        second, second_image = self.write_stereogram("second.bmp", 400, 260, 60, seed=12)
        self.choose(os.path.join(self.pictures, "missing.png"))
        self.expect_box("error", "The file 'missing.png' does not exist.")
        for path, image, period in ((first, first_image, 70), (second, second_image, 60)):
            self.choose(path)
            self.check_revealed(image, period)
            self.close_viewer()
        self.cancel()
        self.expect_exit(0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
