"""End-to-end tests: the real Mirelight program on a private desktop, driven
through its file dialog, message boxes and windows as a person would drive it.
Each scenario is written once against the driver of driver.py and runs on
every system, unless it says beside it why not.

The Linux program (MIRELIGHT_BIN) runs inside scripts/lib/with-display.sh (an X
display with a window manager) or scripts/lib/with-wayland.sh (a Wayland
compositor, which the program reaches natively or through Xwayland), driven
by linux_desktop.py; the Windows program (MIRELIGHT_EXE, with
MIRELIGHT_DRIVER) under Wine inside scripts/lib/with-display.sh, driven by
windows/wine_driver.py.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image  # noqa: E402

import stereograms  # noqa: E402
from driver import VIEWER_TITLE, tree_listing  # noqa: E402

if os.environ.get("MIRELIGHT_EXE"):
    sys.path.insert(0, os.path.join(HERE, "windows"))
    import wine_driver as system  # noqa: E402
else:
    import linux_desktop as system  # noqa: E402

SCREENSHOT_OUT = os.environ.get("MIRELIGHT_SCREENSHOT_OUT", "")
PROGRESS_TITLE = "Mirelight"
REDUCED_TEXT = "The size of the image has been reduced to fit the current desktop."
LIMITS = (1152, 922)  # 90 % of a 1280 x 1024 screen, halves to even
# The long search's bar moves a step in some 50 ms at full speed, and far
# more slowly on a busy machine: a window that its search ended showed
# this or more last.
SEARCH_NEAR_ITS_END = 90


def setUpModule():
    system.set_up_run()


def tearDownModule():
    system.tear_down_run()


def runs_on(*systems, why):
    """A scenario for some systems only; why tells what the others lack."""
    def mark(test):
        test.systems, test.why = systems, why
        return test
    return mark


def settled(probe, done, tries=20, interval=0.25):
    """probe() once done holds for what it gives, else its last answer after
    all tries."""
    for _ in range(tries):
        value = probe()
        if done(value):
            break
        time.sleep(interval)
    return value


class Session(unittest.TestCase):
    """Starts the program for each test and checks, at the end, that it left
    nothing behind in its account's folders, in its working directory or
    beside the pictures."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="mirelight-e2e-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.ui = system.make_driver(self.work)
        test = getattr(self, self._testMethodName)
        if self.ui.system not in getattr(test, "systems", (self.ui.system,)):
            self.skipTest(test.why)
        self.pictures = os.path.join(self.work, "pictures")  # what the user picks from
        self.cwd = os.path.join(self.work, "cwd")  # the program's working directory
        self.shots = os.path.join(self.work, "shots")  # the test's own files
        for d in (self.pictures, self.cwd, self.shots):
            os.mkdir(d)
        self.pictures_made = set()
        self.ui.start(self.cwd)
        self.addCleanup(self.stop)

    def stop(self):
        output = self.ui.stop()
        if output.strip():
            print("\n[program output]\n" + output, file=sys.stderr)

    # --- steps a person takes, and what they see ------------------------------

    def expect_box(self, kind, text):
        _, shown_kind, shown_text = self.ui.message_box()
        self.assertEqual(shown_text, text)
        self.assertEqual(shown_kind, kind)
        self.ui.dismiss_box()

    def expect_exit(self, code=0):
        self.assertEqual(self.ui.wait_exit(timeout=30), code)
        self.assertEqual(self.ui.account_changes(), set(),
                         "the program wrote into the account's folders")
        self.assertEqual(tree_listing(self.cwd), set(), "the program wrote into its directory")
        self.assertEqual(tree_listing(self.pictures), self.pictures_made,
                         "the program wrote beside the pictures")

    def write_stereogram(self, name, width, height, period, depth=6, seed=3, shape=None):
        self.pictures_made.add(name)
        return stereograms.write_stereogram(self.pictures, name, width, height, period, depth,
                                            seed, shape)

    def write_long_search_picture(self):
        self.pictures_made.add("long.bmp")
        return stereograms.write_long_search_picture(self.pictures, "long.bmp")

    def check_viewer(self, width, height):
        """The viewer has a width x height client area and the frame the
        desktop gives a fixed-size window of the program."""
        wid = self.ui.window(VIEWER_TITLE)
        size = settled(lambda: self.ui.client_size(wid), (width, height).__eq__, tries=40)
        self.assertEqual(size, (width, height))
        self.ui.check_frame(self, wid, (width, height), close_box=True)
        return wid

    def check_revealed(self, image, period):
        """The viewer shows the revealed image at one pixel per pixel, pixel
        for pixel, centred across, and black beside it where the client area
        is larger; returns the viewer and its pixels."""
        expected = stereograms.revealed(image, period)
        client = self.ui.client_for(expected.size)
        wid = self.check_viewer(*client)
        framed = Image.new("RGB", client)
        left = self.ui.picture_left(client[0], expected.width)
        framed.paste(expected, (left, 0))
        picture, shown = self.ui.as_shown(expected), self.ui.as_shown(framed)
        # The first paint may still be on its way to the screen.
        path = os.path.join(self.shots, "shot.png")
        shot = settled(lambda: self.ui.pixels(wid, path),
                       lambda image: image.tobytes() == shown.tobytes())
        self.assertEqual(shot.size, shown.size)
        left *= picture.width // expected.width  # in the screen's pixels
        inside = shot.crop((left, 0, left + picture.width, picture.height))
        differing = sum(1 for a, b in zip(inside.getdata(), picture.getdata()) if a != b)
        self.assertEqual(differing, 0)
        self.assertEqual(shot.tobytes(), shown.tobytes(), "a light seam")
        return wid, shot

    def check_close_requests_change_nothing(self, wid):
        """Every close request leaves the progress window to its search: half
        a second after them it still shows, or it went because its search
        came to its last shift, the end that its bar showed last."""
        last = self.ui.progress_value(wid)
        self.ui.close_every_way(wid)
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            value = self.ui.progress_value(wid)
            if value is None:
                self.assertGreaterEqual(last, SEARCH_NEAR_ITS_END,
                                        "the progress window obeyed a close request")
                return
            last = value

    def close_viewer(self, wid):
        self.ui.close(wid)
        self.ui.wait_gone(VIEWER_TITLE)


class TestDialog(Session):
    def test_cancel_ends_the_program_with_exit_code_0(self):
        self.ui.cancel()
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
                self.ui.choose(path)
                if text is not None:
                    self.expect_box("error", text)
        # The dialog lists the folder's picture.
        self.ui.listed_file("inside.png")
        # After every box the dialog is back; no viewer was opened.
        self.assertEqual(self.ui.windows_titled(VIEWER_TITLE), [])
        self.ui.cancel()
        self.expect_exit(0)

    @runs_on("x11", "windows",
             why="sway, Xwayland too: only an X server of the test's own lets a test move "
                 "the pointer; GNOME's shell does, but the file dialog takes its double "
                 "clicks only now and then")
    def test_a_double_click_on_a_file_opens_it(self):
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=23)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=24)
        self.ui.choose(first)
        self.close_viewer(self.check_viewer(first_image.width - 40, first_image.height))
        # The dialog is back in the pictures' folder, where the file is listed.
        self.ui.double_click(self.ui.listed_file("second.png"))
        self.close_viewer(self.check_viewer(second_image.width - 50, second_image.height))
        self.ui.cancel()
        self.expect_exit(0)

    @runs_on("windows", why="Linux: no program can keep others from reading a file it opened "
                            "(Windows' share modes)")
    def test_a_file_held_open_by_another_process_is_not_a_valid_image(self):
        path, _ = self.write_stereogram("held.png", 200, 100, 40)
        self.ui.hold_open(path)
        # The name exists, so it is not reported missing: the picture cannot be read.
        self.ui.choose(path)
        self.expect_box("error", "The file 'held.png' does not appear to be a valid image.")
        self.assertEqual(self.ui.windows_titled(VIEWER_TITLE), [])
        self.ui.cancel()
        self.expect_exit(0)

    @runs_on("x11", why="the limit is the process's whatever its display, so one display "
                        "shows it; Windows limits a process through a job, which the driver "
                        "does not make")
    def test_a_picture_beyond_the_process_memory_limit_gets_the_memory_box(self):
        # A legitimate picture whose pass needs about 2 GB, in a process
        # limited to 2 GiB of address space (as by prlimit --as).
        path = os.path.join(self.pictures, "large.png")
        Image.new("RGB", (12000, 12000), (90, 120, 200)).save(path)
        self.pictures_made.add("large.png")
        self.ui.cancel()  # the program started without the limit ends as it should
        self.assertEqual(self.ui.wait_exit(timeout=30), 0)
        self.stop()
        self.ui.start(self.cwd, address_space=2 << 30)
        self.ui.choose(path)
        self.expect_box("error", "There is not enough memory to process the file 'large.png'.")
        self.assertEqual(self.ui.windows_titled(VIEWER_TITLE), [])
        self.ui.cancel()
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
                self.ui.choose(path)
                wid, shot = self.check_revealed(image, period)
                if SCREENSHOT_OUT and shape:
                    shot.save(SCREENSHOT_OUT)
                self.close_viewer(wid)
                self.ui.wait_dialog()  # closing the viewer brings the dialog back
        self.ui.cancel()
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
                self.ui.choose(path)
                self.close_viewer(self.check_revealed(image, period)[0])
        self.ui.cancel()
        self.expect_exit(0)

    def test_a_non_ascii_file_name_opens(self):
        path, image = self.write_stereogram("stéréo ü.png", 300, 160, 50, seed=7)
        self.ui.choose(path)
        self.close_viewer(self.check_revealed(image, 50)[0])
        self.ui.cancel()
        self.expect_exit(0)

    def test_a_large_result_is_reduced_and_the_user_told(self):
        # Revealed 1600 x 1200 -> 1152 x 864 on a 1280 x 1024 screen, as wide
        # as the limits allow, and twice that on each side where the screen
        # has twice the pixels.
        scale = self.ui.scale
        width, height, period = 1800 * scale, 1200 * scale, 200 * scale
        path, _ = self.write_stereogram("large.png", width, height, period, depth=20)
        self.ui.choose(path)
        box, kind, text = self.ui.message_box()
        self.assertEqual((text, kind), (REDUCED_TEXT, "information"))
        # The viewer is already shown, under the box.
        viewer = self.ui.window(VIEWER_TITLE)
        self.assertTrue(self.ui.above(box, viewer), "the viewer hides the box")
        self.ui.dismiss_box()
        self.check_viewer(LIMITS[0] * scale, 1200 * LIMITS[0] // 1600 * scale)
        self.close_viewer(viewer)
        self.ui.cancel()
        self.expect_exit(0)

    def test_a_long_search_shows_the_progress_window(self):
        self.ui.choose(self.write_long_search_picture())
        wid = self.ui.window(PROGRESS_TITLE, timeout=240)
        self.assertEqual(self.ui.client_size(wid), (270, 60))
        self.ui.check_frame(self, wid, (270, 60), close_box=False)
        label, bar = self.ui.progress_parts(wid)
        self.assertEqual(label and label.text, "Analyzing image...")
        self.assertIsNotNone(bar)
        self.check_close_requests_change_nothing(wid)
        viewer = self.ui.window(VIEWER_TITLE, timeout=180)
        self.expect_box("information", REDUCED_TEXT)
        self.assertEqual(self.ui.windows_titled(PROGRESS_TITLE), [])
        self.close_viewer(viewer)
        self.ui.cancel()
        self.expect_exit(0)


class TestAtScale2WithLargeText(Session):
    """Two pixels to the toolkit's unit, as on a HiDPI panel, and a message
    font whose line no longer fits the label's 20 units (the systems' own
    settings for both: see double_scale_with_large_text)."""

    @classmethod
    def setUpClass(cls):
        system.double_scale_with_large_text(cls.addClassCleanup)

    def test_the_progress_window_is_laid_out_in_toolkit_units(self):
        self.ui.choose(self.write_long_search_picture())
        wid = self.ui.window(PROGRESS_TITLE, timeout=240)
        self.assertEqual(self.ui.client_size(wid), (540, 120))
        label, bar = self.ui.progress_parts(wid)
        self.assertEqual(label and label.text, "Analyzing image...")
        self.assertEqual((bar.x, bar.y, bar.width, bar.height), (20, 60, 500, 40))
        self.assertEqual((label.x, label.width), (20, 500))
        self.assertLessEqual(label.y + label.height, bar.y, "the label runs under the bar")
        self.assertGreaterEqual(label.y, 0, "the label runs over the top")
        self.ui.check_label_text_fits(self, wid, label)
        viewer = self.ui.window(VIEWER_TITLE, timeout=180)
        self.expect_box("information", REDUCED_TEXT)
        self.close_viewer(viewer)
        self.ui.cancel()
        self.expect_exit(0)

    def test_an_odd_sized_picture_keeps_one_pixel_per_pixel_and_no_light_seam(self):
        for width, height, period in ((313, 249, 40), (300, 180, 50), (301, 181, 40)):
            with self.subTest(size=(width - period, height)):
                path, image = self.write_stereogram("odd.png", width, height, period)
                self.ui.choose(path)
                self.close_viewer(self.check_revealed(image, period)[0])
        self.ui.cancel()
        self.expect_exit(0)


class TestWholeSession(Session):
    def test_the_dialog_opens_in_the_last_pictures_folder(self):
        # A bare name is taken in the folder the dialog is in: the pictures'
        # folder once a picture from there was chosen.
        first, first_image = self.write_stereogram("first.png", 300, 120, 40, seed=21)
        _, second_image = self.write_stereogram("second.png", 260, 140, 50, seed=22)
        self.ui.choose(first)
        self.close_viewer(self.check_viewer(first_image.width - 40, first_image.height))
        self.ui.choose("second.png")
        self.close_viewer(self.check_viewer(second_image.width - 50, second_image.height))
        self.ui.cancel()
        self.expect_exit(0)

    def test_several_passes_in_one_process(self):
        first, first_image = self.write_stereogram("first.png", 500, 200, 70, seed=11)
        second, second_image = self.write_stereogram("second.bmp", 400, 260, 60, seed=12)
        self.ui.choose(os.path.join(self.pictures, "missing.png"))
        self.expect_box("error", "The file 'missing.png' does not exist.")
        for path, image, period in ((first, first_image, 70), (second, second_image, 60)):
            self.ui.choose(path)
            self.close_viewer(self.check_revealed(image, period)[0])
        self.ui.cancel()
        self.expect_exit(0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
