#!/bin/sh
# Sets everything up, builds the program and makes its Debian package in
# build/package/, with the debug symbols of its stripped binary beside it in
# mirelight-dbgsym, as Debian's automatic debug packages keep them: under the
# binary's build ID in /usr/lib/debug. Prints the program's package's path.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" >&2
cmake --preset default >/dev/null
cmake --build --preset default --target mirelight mirelight_documents >&2
out="$root/build/package"
rm -rf "$out"
(cd build/default && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/mirelight_*.deb)

# The debug package holds what CPack stripped from the build tree's binary.
binary=build/default/app/mirelight
id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
tree="$out/dbgsym"
umask 022
debug="$tree/usr/lib/debug/.build-id/${id%"${id#??}"}/${id#??}.debug"
mkdir -p "$tree/DEBIAN" "$(dirname "$debug")" "$tree/usr/share/doc"
objcopy --only-keep-debug --compress-debug-sections "$binary" "$debug"
chmod 644 "$debug"
ln -s mirelight "$tree/usr/share/doc/mirelight-dbgsym"
(cd "$tree" && find usr -type f -exec md5sum {} +) >"$tree/DEBIAN/md5sums"
cat >"$tree/DEBIAN/control" <<END
Package: mirelight-dbgsym
Version: $version
Architecture: $arch
Maintainer: $(dpkg-deb -f "$deb" Maintainer)
Installed-Size: $(du -sk "$tree/usr" | cut -f1)
Depends: mirelight (= $version)
Section: debug
Priority: optional
Auto-Built-Package: debug-symbols
Build-Ids: $id
Description: debug symbols for mirelight
END
dpkg-deb --root-owner-group --build "$tree" "$out/mirelight-dbgsym_${version}_${arch}.deb" >/dev/null
rm -rf "$tree"
echo "$deb"
