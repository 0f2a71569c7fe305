#!/bin/sh
# Makes the Windows release (scripts/package-windows.sh) and checks it under
# Wine, in a throwaway Wine prefix on a private display
# (tests/install/windows/test_windows_release.py): a silent install per user
# and one for all users, their Start-menu shortcut and uninstall entry, the
# installed program and the portable zip's starting and quitting, and a
# silent uninstall that leaves nothing behind.
#
#   scripts/check-windows-release.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows/wine e2e
"$root/scripts/package-windows.sh"
exec "$root/scripts/with-display.sh" /usr/bin/python3 \
  "$root/tests/install/windows/test_windows_release.py" "$root/build/windows-release"
