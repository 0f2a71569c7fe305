#!/bin/sh
# Installs Mirelight's Debian package as a user would (apt-get, recommended
# packages included), then, on a private display, opens a metafile, a GIF and
# a JPEG with the installed program through its dialog, cancels it, and
# removes the package again. Without an argument the package is built first.
# Changes the system: meant for a fresh root (scripts/in-fresh-root.sh) or a
# CI machine.
#
#   scripts/check-package.sh [build/package/mirelight_VERSION_ARCH.deb]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  deb=$("$root/scripts/build-package.sh")
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
# The package first, so that only its own dependencies can make it work; the
# tools that drive it come afterwards, without their recommendations.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o APT::Install-Recommends=true "$deb"
"$root/scripts/setup.sh" e2e
status=0
MIRELIGHT_BIN=/usr/bin/mirelight "$root/scripts/with-display.sh" \
  /usr/bin/python3 "$root/tests/install/test_installed_package.py" || status=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq mirelight >/dev/null
if [ $status -eq 0 ]; then echo "package check passed"; else echo "package check FAILED"; fi
exit $status
