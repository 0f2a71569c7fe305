#!/bin/sh
# Builds Mirelight's Debian package and installs it with apt-get.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default --target mirelight
out="$root/build/package"
rm -rf "$out"
(cd build/default && cpack -G DEB -B "$out" >/dev/null)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y -qq "$(ls "$out"/mirelight_*.deb)"
