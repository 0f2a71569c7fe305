#!/bin/sh
# Builds the Windows program, build/windows/app/mirelight.exe, from a fresh
# clone: installs the packages of the Windows build, cross-builds the image
# libraries when they are missing or out of date
# (scripts/lib/build-windows-libraries.sh), then configures and builds the
# windows preset, tests included.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" windows/build windows/libraries
"$root/scripts/lib/build-windows-libraries.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows
