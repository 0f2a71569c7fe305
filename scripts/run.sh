#!/bin/sh
# Sets everything up, builds the program and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake --preset default >/dev/null
cmake --build --preset default
if [ -x "$root/build/default/app/mirelight" ]; then
  exec "$root/build/default/app/mirelight"
fi
echo "Mirelight's window program is not built yet: only the image processing core exists so far." >&2
echo "Run scripts/test.sh to build and test it." >&2
exit 1
