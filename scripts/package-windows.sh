#!/bin/sh
# Builds the Windows program (scripts/build-windows.sh) and makes its release,
# named with the project's version, in build/windows-release/:
#
#   mirelight-VERSION-windows-x64-setup.exe  the installer: per user without
#       administrator rights, or /ALLUSERS for every user (data/windows/installer.nsi)
#   mirelight-VERSION-windows-x64.zip        the portable program: a folder with
#       mirelight.exe, README.txt and the licences of the libraries built into it
#
# Prints the two paths.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" windows/release >&2
"$root/scripts/build-windows.sh" >&2

app="$root/build/windows/app"
libraries="$root/build/windows-libraries/src"
version=$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$app/release.nsh")
[ -n "$version" ] || { echo "$0: no version in $app/release.nsh" >&2; exit 1; }
name="mirelight-$version-windows-x64"
out="$root/build/windows-release"
stage="$out/stage"
rm -rf "$out"
mkdir -p "$stage/$name/licences"

# Text files with Windows line ends, so that every editor shows their lines.
windows_text() {
  sed 's/\r*$/\r/' "$@"
}
licences="$stage/$name/licences"
windows_text "$libraries/libjpeg-turbo/LICENSE.md" "$libraries/libjpeg-turbo/README.ijg" \
  >"$licences/libjpeg-turbo.txt"
windows_text "$libraries/libpng1.6/LICENSE" >"$licences/libpng.txt"
windows_text /usr/share/doc/libz-mingw-w64-dev/copyright >"$licences/zlib.txt"
windows_text "$libraries/tiff/LICENSE.md" >"$licences/libtiff.txt"
windows_text "$libraries/openjpeg2/LICENSE" >"$licences/openjpeg.txt"
# The posix thread library (winpthreads) and the C runtime start-up code are
# linked into the program too.
windows_text /usr/share/doc/mingw-w64-x86-64-dev/copyright >"$licences/mingw-w64-runtime.txt"
windows_text data/windows/README.txt >"$stage/$name/README.txt"
# The build keeps its debugging information; the release does without.
x86_64-w64-mingw32-strip -o "$stage/$name/mirelight.exe" "$app/mirelight.exe"

# The archive's dates are the last commit's, so that the same sources give the
# same archive.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$stage/$name" -exec touch -t "$stamp" {} +
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -q -X -D "$out/$name.zip" -@)

makensis -V2 -NOCD \
  -DPROGRAM="$stage/$name/mirelight.exe" -DRELEASE_DEFINES="$app/release.nsh" \
  -DLICENCE_DIR="$licences" -DOUTFILE="$out/$name-setup.exe" \
  "$root/data/windows/installer.nsi" >&2

rm -rf "$stage"
echo "$out/$name-setup.exe"
echo "$out/$name.zip"
