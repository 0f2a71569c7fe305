#!/bin/sh
# Sets everything up, builds the program and makes its Debian package in
# build/package/; prints the package's path.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" >&2
cmake --preset default >/dev/null
cmake --build --preset default --target mirelight mirelight_documents >&2
out="$root/build/package"
rm -rf "$out"
(cd build/default && cpack -G DEB -B "$out" >/dev/null)
ls "$out"/mirelight_*.deb
