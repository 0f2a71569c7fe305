"""The installed package as a user meets it: the program opens a metafile, a
GIF and a JPEG through its file dialog, each drawn in the viewer (which shows
the installed icon) and none answered with a message box, and ends with exit
code 0 when the dialog is cancelled. Metafiles and GIFs are read through loaders that the program does
not link, and libwmf draws nothing without its fonts, so only an install with
the package's declared dependencies can pass.

Run inside scripts/lib/with-display.sh with MIRELIGHT_BIN set to the program.
"""

import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
sys.path.insert(0, os.path.join(here, "..", "fixtures"))

import atspi_driver as ui  # noqa: E402
import linux_desktop  # noqa: E402
import test_mirelight as e2e  # noqa: E402
from metafiles import placeable_wmf  # noqa: E402

setUpModule = e2e.setUpModule
tearDownModule = e2e.tearDownModule


class TestInstalledPackage(e2e.Session):
    def write(self, name, data):
        path = os.path.join(self.pictures, name)
        with open(path, "wb") as f:
            f.write(data)
        self.pictures_made.add(name)
        return path

    def viewer_or_box(self):
        """The viewer's window, once it or a message box is shown."""
        shown = ui.wait_for("viewer or message box", lambda: self.ui.windows_titled(
            e2e.VIEWER_TITLE) or [w for w in self.ui.app.windows() if ui._role(w) == "alert"])
        if not isinstance(shown[0], int):
            self.fail("a message box instead of the viewer: " + self.ui.message_box()[2])
        return self.ui.window(e2e.VIEWER_TITLE)

    def test_opens_a_metafile_a_gif_and_a_jpeg(self):
        stereo_gif, _ = self.write_stereogram("stereo.gif", 300, 120, 50, seed=7)
        stereo_jpg, _ = self.write_stereogram("stereo.jpg", 300, 120, 50, seed=8)
        metafile = self.write("picture.wmf", placeable_wmf(1440, 720, 1440))  # 96 x 48 pixels
        for path in (metafile, stereo_gif, stereo_jpg):
            with self.subTest(path=os.path.basename(path)):
                self.ui.choose(path)
                wid = self.viewer_or_box()
                icon = linux_desktop.x_property(wid, "_NET_WM_ICON")
                # A picture that was not drawn comes out black; these all have
                # something that lights up.
                shot = self.ui.pixels(wid, os.path.join(self.shots, "shot.png"))
                self.ui.close(wid)
                self.ui.wait_dialog()
                self.ui.wait_gone(e2e.VIEWER_TITLE)
                self.assertNotEqual(shot.getextrema(), ((0, 0), (0, 0), (0, 0)), "nothing drawn")
                # The installed icon, found by the desktop entry's name.
                self.assertNotIn("not found", icon)
        self.ui.cancel()
        self.expect_exit(0)

if __name__ == "__main__":
    unittest.main(verbosity=2)
