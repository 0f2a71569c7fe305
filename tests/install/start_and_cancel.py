"""Starts the given program, waits for its file dialog and cancels it; exits
with 0 when the program then ended with exit code 0."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import atspi_driver as ui  # noqa: E402

process = subprocess.Popen([sys.argv[1]])
try:
    app = ui.App(process.pid)
    ui.press(app.file_chooser("Select stereogram image"), "Cancel")
    code = process.wait(timeout=20)
finally:
    if process.poll() is None:
        process.kill()
print("program exit code:", code)
sys.exit(0 if code == 0 else 1)
