"""How long a person waits after confirming a picture in the file dialog:
from Return in the location entry (or a click on Open) to the dialog gone and
to the viewer mapped, watched from outside with xdotool. Prints the minimum
and the median over several passes in one running program.

  scripts/lib/with-display.sh /usr/bin/python3 bench/dialog_latency.py \\
      build/default/app/mirelight [PASSES] [return|open]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import atspi_driver as ui  # noqa: E402
import stereograms  # noqa: E402
from test_mirelight import DIALOG_TITLE, VIEWER_TITLE  # noqa: E402

program = os.path.abspath(sys.argv[1])
passes = int(sys.argv[2]) if len(sys.argv) > 2 else 8
how = sys.argv[3] if len(sys.argv) > 3 else "return"

work = tempfile.mkdtemp(prefix="mirelight-latency-")
path = os.path.join(work, "stereo.png")
stereograms.make_stereogram(600, 300, 80, stereograms.disc(300, 150, 90), 6, 3).save(path)


def visible(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                         capture_output=True, text=True)
    return out.stdout.split()


def poll(what, probe):
    return ui.wait_for(what, probe, timeout=20, interval=0.002)


process = subprocess.Popen([program], cwd=work)
gone, mapped = [], []
try:
    for _ in range(passes):
        dialog = poll("dialog", lambda: visible(DIALOG_TITLE))[0]
        time.sleep(0.5)  # let the dialog settle, as a person would before typing
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog], check=True)
        subprocess.run(["xdotool", "type", "--delay", "5", path], check=True)
        time.sleep(0.5)
        if how == "open":
            chooser = ui.App(process.pid).file_chooser(DIALOG_TITLE)
            ui.button(chooser, "Open")
            start = time.monotonic()
            ui.press(chooser, "Open")
        else:
            subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
            start = time.monotonic()
        poll("dialog to go", lambda: not visible(DIALOG_TITLE))
        gone.append((time.monotonic() - start) * 1000)
        viewer = poll("viewer", lambda: visible(VIEWER_TITLE))[0]
        mapped.append((time.monotonic() - start) * 1000)
        time.sleep(0.3)
        subprocess.run(["wmctrl", "-i", "-c", hex(int(viewer))], check=True)
        poll("viewer to close", lambda: not visible(VIEWER_TITLE))
finally:
    process.kill()


def summary(values):
    return "min %.0f ms, median %.0f ms" % (min(values), statistics.median(values))


print("%s -> dialog gone:   %s" % (how, summary(gone)))
print("%s -> viewer mapped: %s" % (how, summary(mapped)))
