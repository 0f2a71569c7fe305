#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop
# expects: exactly the expected files, a valid desktop entry and metainfo,
# LICENSE's holder and terms in the copyright file, and a Debian package whose
# dependencies name the libraries the binary links and what it loads at run
# time, with a changelog of its version.
# Usage: check_install.sh <build dir> <source dir>
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/actual"
sort "$source/tests/install/expected-files.txt" >"$work/expected"
diff -u "$work/expected" "$work/actual" || fail "installed files differ from the expected list"

desktop-file-validate "$work/root/usr/share/applications/io.github.mirelight.Mirelight.desktop" ||
  fail "desktop entry"
grep -q '^Exec=mirelight$' "$work/root/usr/share/applications/io.github.mirelight.Mirelight.desktop" ||
  fail "Exec must start the program without a file argument"
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/io.github.mirelight.Mirelight.metainfo.xml" ||
  fail "metainfo"
man -l "$work/root/usr/share/man/man1/mirelight.1.gz" >/dev/null 2>&1 || fail "manual page"
doc="$work/root/usr/share/doc/mirelight"
grep -qxF "$(sed -n 's/^Copyright (c) /Copyright: /p' "$source/LICENSE")" "$doc/copyright" ||
  fail "the copyright file lacks LICENSE's holder"
# The terms follow LICENSE's copyright line; in the copyright file they are
# indented by a space, with a full stop for an empty line.
sed -n '/^License: /,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/terms"
sed -n '/^Copyright/,$p' "$source/LICENSE" | sed '1,2d' | diff -u - "$work/terms" ||
  fail "the copyright file's terms differ from LICENSE"
file "$work/root/usr/bin/mirelight" | grep -q ELF || fail "binary"

# The package: dependencies computed from the binary.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack"
deb=$(ls "$work"/package/mirelight_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libgtk-3-0 libjpeg62-turbo libpng16-16 libtiff6 libopenjp2-7 libc6 adwaita-icon-theme; do
  echo "$depends" | grep -q "$lib" || fail "package does not depend on $lib"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for pkg in libwmf-0.2-7-gtk fonts-urw-base35; do
  echo "$recommends" | grep -q "$pkg" || fail "package does not recommend $pkg"
done
dpkg-deb -c "$deb" | grep -q './usr/bin/mirelight$' || fail "package lacks the binary"
changelog=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog" = "$(dpkg-deb -f "$deb" Version)" ] || fail "the changelog is of version $changelog"
echo "install checks passed"
