#!/bin/sh
# Builds the Windows program (scripts/build-windows.sh) and makes its release,
# named with the project's version, in build/windows-release/:
#
#   mirelight-VERSION-windows-x64-setup.exe  the installer: per user without
#       administrator rights, or /ALLUSERS for every user (data/windows/installer.nsi)
#   mirelight-VERSION-windows-x64.zip        the portable program: a folder with
#       mirelight.exe, README.txt, and the licences of data/licences.txt:
#       LICENSE.txt and the notices and licences of the libraries built into it
#   SHA256SUMS                               the checksums of the two
#
# The same sources give the same files, byte for byte: every date in them is
# SOURCE_DATE_EPOCH, the last commit's unless given.
#
#   scripts/build-windows-release.sh [BUILD_DIR OUT_DIR]
#
# Given BUILD_DIR and OUT_DIR, it builds the program alone (no tests) in
# BUILD_DIR, with the same libraries, and makes the release in OUT_DIR:
# scripts/check-windows-release.sh does so to build the release twice.
# Prints the paths of the installer and the zip.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) ||
    { echo "$0: no commit to date the release by: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
"$root/scripts/setup.sh" windows/release >&2
if [ $# -eq 2 ]; then
  build=$(realpath -m "$1")
  out=$(realpath -m "$2")
  "$root/scripts/lib/build-windows-libraries.sh" >&2
  cmake --preset windows -B "$build" >/dev/null
  cmake --build "$build" --target mirelight >&2
else
  build="$root/build/windows"
  out="$root/build/windows-release"
  "$root/scripts/build-windows.sh" >&2
fi

app="$build/app"
libraries="$root/build/windows-libraries"
version=$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$app/release.nsh")
[ -n "$version" ] || { echo "$0: no version in $app/release.nsh" >&2; exit 1; }
name="mirelight-$version-windows-x64"
stage="$out/stage"
rm -rf "$out"
mkdir -p "$stage/$name"

# Text files with Windows line ends, so that every editor shows their lines.
windows_text() {
  sed 's/\r*$/\r/' "$@"
}
# The licence texts of data/licences.txt, one a line: its file, then its
# sources.
licences() {
  sed -e '/^#/d' -e 's/ *|.*//' -e '/^ *$/d' data/licences.txt
}
# Writes the text that a licence's sources make, one after another.
licence_text() {
  for source in "$@"; do
    case "$source" in
      source:*) cat "$libraries/src/${source#source:}" ;;
      notices:*)
        package=${source#notices:}
        python3 data/windows/notices.py "$libraries/src/$package" "$libraries/linked/$package.txt" \
          "$stage/notices.txt"
        cat "$stage/notices.txt" ;;
      *) cat "$source" ;;
    esac
  done
}
licences | while read -r file sources; do
  # shellcheck disable=SC2086
  licence_text $sources >"$stage/licence.txt"
  mkdir -p "$(dirname "$stage/$name/$file")"
  windows_text "$stage/licence.txt" >"$stage/$name/$file"
done
# The installer's list of the same texts, Mirelight's own first: its
# licence page shows that one.
{
  echo "!define MIRELIGHT_LICENCE \"$(licences | sed -n '1s/ .*//p')\""
  echo "!macro LICENCE_FILES OP"
  licences | while read -r file _; do
    echo "  !insertmacro \${OP} $file" | sed 's|/|\\|g'
  done
  echo "!macroend"
} >"$stage/licences.nsh"
windows_text data/windows/README.txt >"$stage/$name/README.txt"
# The finish page's picture, dated like the files, as the installer keeps
# the dates of what it holds.
/usr/bin/python3 data/windows/make_finish_bitmap.py "$stage/finish.bmp" data/icons/mirelight-128.png
touch -d "@$SOURCE_DATE_EPOCH" "$stage/finish.bmp"
# The build keeps its debugging information; the release does without.
# strip dates the program by SOURCE_DATE_EPOCH.
x86_64-w64-mingw32-strip -o "$stage/$name/mirelight.exe" "$app/mirelight.exe"

# The archive holds the files in one order, with one date and one mode each.
find "$stage/$name" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D "$out/$name.zip" -@)

makensis -V2 -NOCD \
  -DRELEASE_DIR="$stage/$name" -DRELEASE_DEFINES="$app/release.nsh" \
  -DRELEASE_LICENCES="$stage/licences.nsh" -DFINISH_BITMAP="$stage/finish.bmp" \
  -DOUTFILE="$out/$name-setup.exe" \
  "$root/data/windows/installer.nsi" >&2

rm -rf "$stage"
(cd "$out" && sha256sum "$name-setup.exe" "$name.zip" >SHA256SUMS)
echo "$out/$name-setup.exe"
echo "$out/$name.zip"
