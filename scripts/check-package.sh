#!/bin/sh
# Builds the Debian package, installs it with apt-get as a user would, starts
# the installed program on a private display, cancels its file dialog and
# removes the package again. Changes the system: meant for CI machines.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd build/default && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/mirelight_*.deb)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y -qq "$deb" >/dev/null
status=0
"$root/scripts/with-display.sh" /usr/bin/python3 "$root/tests/install/start_and_cancel.py" /usr/bin/mirelight || status=1
$sudo apt-get remove -y -qq mirelight >/dev/null
if [ $status -eq 0 ]; then echo "package check passed"; else echo "package check FAILED"; fi
exit $status
