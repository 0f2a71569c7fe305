"""Starts the given command, waits for Mirelight's file dialog and cancels it;
exits with 0 when the command then ended with exit code 0.

  start_and_cancel.py [--wait SECONDS] COMMAND [ARG...]

--wait is how long the dialog may take to appear (20 s by default), for a
command that sets up and builds the program before it starts it."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import atspi_driver as ui  # noqa: E402

args = sys.argv[1:]
wait = 20.0
if args[:1] == ["--wait"]:
    wait, args = float(args[1]), args[2:]
process = subprocess.Popen(args)
code = None
deadline = time.monotonic() + wait
app = None
try:
    while app is None and process.poll() is None:  # a command that fails early ends the wait
        try:
            app = ui.App(process.pid, timeout=5)
        except ui.Timeout:
            if time.monotonic() > deadline:
                raise
    if app is not None:
        ui.press(app.file_chooser("Select stereogram image"), "Cancel")
    code = process.wait(timeout=20)
finally:
    if process.poll() is None:
        process.kill()
if app is None:
    print("the command ended without showing the file dialog")
print("program exit code:", code)
sys.exit(0 if app is not None and code == 0 else 1)
