#!/bin/sh
# Builds and installs the Debian package as a user would (scripts/install.sh),
# starts the installed program on a private display, cancels its file dialog
# and removes the package again. Changes the system: meant for CI machines.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install.sh" >/dev/null
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
status=0
"$root/scripts/with-display.sh" /usr/bin/python3 "$root/tests/install/start_and_cancel.py" /usr/bin/mirelight || status=1
$sudo apt-get remove -y -qq mirelight >/dev/null
if [ $status -eq 0 ]; then echo "package check passed"; else echo "package check FAILED"; fi
exit $status
