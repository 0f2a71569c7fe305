#!/bin/sh
# Makes the Windows release (scripts/build-windows-release.sh) and checks it:
#
# - made a second time, with the program built again in a tree of its own
#   (the cross-built libraries reused), it is the same, byte for byte;
# - under Wine, in a throwaway Wine prefix on a private display
#   (tests/install/windows/test_windows_release.py): silent installs per
#   user and for all users, their Start-menu shortcut and uninstall entry,
#   the installer's pages, the installed program and the portable zip's
#   starting and quitting, and uninstalls that remove exactly their own
#   installation, and nothing while the program runs.
#
#   scripts/check-windows-release.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" windows/wine e2e
"$root/scripts/build-windows-release.sh"
release="$root/build/windows-release"
again="$root/build/windows-release-again"
"$root/scripts/build-windows-release.sh" "$root/build/windows-again" "$again" >/dev/null
if diff -r -q "$release" "$again"; then
  echo "ok   the release made twice is the same: $(ls "$release" | tr '\n' ' ')"
else
  echo "FAIL the release made twice differs" >&2
  exit 1
fi
exec "$root/scripts/lib/with-display.sh" /usr/bin/python3 \
  "$root/tests/install/windows/test_windows_release.py" "$release" \
  "$root/build/windows/tests/e2e/mirelight_e2e_driver.exe"
