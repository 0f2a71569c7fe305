#!/bin/sh
# Installs Mirelight's Debian package as a user would (apt-get, recommended
# packages included), then, on a private display, opens a metafile, a GIF and
# a JPEG with the installed program through its dialog and cancels it. Then
# lintian checks the package and its debug package beside it, hardening-check
# the installed binary, and the debug package must install the debug symbols
# of that binary under its build ID; both packages are removed again. Without
# an argument the package is built first.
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
MIRELIGHT_BIN=/usr/bin/mirelight "$root/scripts/lib/with-display.sh" \
  /usr/bin/python3 "$root/tests/install/test_installed_package.py" || status=1

# Debian's checks come once the program has run, so that nothing they
# install can stand in for a dependency of the package.
"$root/scripts/setup.sh" install
dbgsym=$(dirname "$deb")/$(basename "$deb" | sed 's/^mirelight_/mirelight-dbgsym_/')
lintian --fail-on error,warning "$deb" "$dbgsym" || status=1
# Control flow protection cannot be had on Debian 12: glibc's start files
# (Scrt1.o) are built without it, so the linker marks no program with it.
hardening-check --nocfprotection /usr/bin/mirelight || status=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$dbgsym" >/dev/null
id=$(readelf -n /usr/bin/mirelight | sed -n 's/^ *Build ID: //p')
debug=/usr/lib/debug/.build-id/${id%"${id#??}"}/${id#??}.debug
if objdump -h "$debug" | grep -q ' \.debug_info '; then
  echo "debug symbols found: $debug"
else
  echo "FAIL: no debug symbols for /usr/bin/mirelight at $debug"; status=1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq mirelight-dbgsym mirelight >/dev/null
if [ $status -eq 0 ]; then echo "package check passed"; else echo "package check FAILED"; fi
exit $status
