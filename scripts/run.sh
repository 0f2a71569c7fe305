#!/bin/sh
# Sets everything up, builds the program and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default
exec "$root/build/default/app/mirelight"
