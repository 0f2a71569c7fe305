#!/bin/sh
# Cross-builds the image libraries of the Windows program, static, from this
# Debian release's own source packages: libjpeg-turbo (with its SIMD code),
# libpng1.6, tiff and openjpeg2, and the libraries of the codecs that
# Debian's libtiff has: libzstd (ZSTD), xz-utils (LZMA), libwebp (WebP) and
# lerc (LERC). zlib is Debian's libz-mingw-w64-dev. JBIG, the one codec of
# Debian's libtiff left out, is jbigkit's, under the GPL: linked statically
# into the program, it would put the whole release under the GPL.
#
#   build/windows-libraries/src/<package>/  the unpacked sources, Debian's
#                                           patches applied
#   build/windows-libraries/prefix/         the installed headers, archives
#                                           and pkg-config files
#   build/windows-libraries/linked/<package>.txt
#                                           the package's source files that
#                                           went into its archives, for their
#                                           notices
#
# The sources come through a private apt configuration (a deb-src copy of
# this machine's sources for this release, with lists and caches of its
# own), so the machine's apt setup is left as it is. The libraries are built
# again only when they are missing or when this script, the toolchain file
# or a package's version changes. Needs the packages of
# scripts/packages/windows/build.txt and libraries.txt.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/windows-libraries"
toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
packages="libjpeg-turbo libpng1.6 libzstd xz-utils libwebp lerc tiff openjpeg2"

# --- the private apt configuration -----------------------------------------
apt_dir="$out/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
. /etc/os-release
release=${VERSION_CODENAME:?/etc/os-release names no release}

# Every entry of this release's suites (bookworm, bookworm-updates,
# bookworm-security, ...) becomes a deb-src entry; other repositories are
# left out, since they seldom serve sources.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] || continue
  awk -v release="$release" '
    function flush() {
      if (keep && stanza != "") printf "%s\n", stanza
      stanza = ""; keep = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { stanza = stanza "Types: deb-src\n"; next }
    /^Suites:/ {
      for (i = 2; i <= NF; i++) if ($i ~ ("^" release "([-/].*)?$")) keep = 1
    }
    { stanza = stanza $0 "\n" }
    END { flush() }
  ' "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -s "$f" ] || continue
  awk -v release="$release" '
    $1 != "deb" { next }
    {
      n = 2
      if ($2 ~ /^\[/) { while ($n !~ /\]$/) n++; n++ }
      if ($(n + 1) ~ ("^" release "([-/].*)?$")) { $1 = "deb-src"; print }
    }
  ' "$f" >"$apt_dir/parts/$(basename "$f" .list)-src.list"
done
cat "$apt_dir"/parts/* | grep -q . || { echo "$0: no apt source of $release found" >&2; exit 1; }

aptopts="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir/parts
  -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache"
# As root apt hands downloads to its _apt user, who cannot write here.
[ "$(id -u)" -ne 0 ] || aptopts="$aptopts -o APT::Sandbox::User=root"

# The versions on offer, newest first.
versions_of() {
  # shellcheck disable=SC2086
  apt-cache $aptopts showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -u -r -V
}

stamp="$out/stamp"
wanted=""
# shellcheck disable=SC2086
if apt-get $aptopts -qq update; then
  for p in $packages; do
    v=$(versions_of "$p")
    [ -n "$v" ] || { echo "$0: no source package $p" >&2; exit 1; }
    wanted="$wanted$p $(echo "$v" | tr '\n' ' ')
"
  done
  wanted="$wanted$(cat "$0" "$toolchain" | sha256sum)"
  if [ -f "$stamp" ] && [ -d "$out/prefix" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    echo "Windows libraries are up to date in $out"
    exit 0
  fi
elif [ -f "$stamp" ] && [ -d "$out/prefix" ]; then
  echo "$0: cannot read the source lists; keeping the libraries built before" >&2
  exit 0
else
  echo "$0: cannot read the source lists" >&2
  exit 1
fi

# --- sources ---------------------------------------------------------------
rm -rf "$out/src" "$out/download" "$out/work" "$out/prefix" "$out/linked" "$stamp"
mkdir -p "$out/src" "$out/download" "$out/work" "$out/linked"

# Fetches and unpacks the newest version of $1 that is served whole (.dsc,
# upstream tarball and Debian's changes) and applies Debian's patches. A
# newer version whose Debian files are not served is named and passed over:
# its upstream tarball is the same, and building it without any of Debian's
# patches would drop every earlier fix as well.
fetch() {
  package=$1
  for version in $(versions_of "$package"); do
    dir="$out/download/$package"
    rm -rf "$dir"
    mkdir -p "$dir"
    # shellcheck disable=SC2086
    if (cd "$dir" && apt-get $aptopts -qq source --download-only "$package=$version" >/dev/null 2>"$dir.log"); then
      dpkg-source --no-check -x "$dir"/*.dsc "$out/src/$package" >/dev/null
      rm -f "$out/src/$package"_*  # the tarballs dpkg-source leaves beside it
      echo "$package $version" >>"$out/versions"
      echo "Fetched $package $version"
      return 0
    fi
    echo "$package $version: its Debian files are not served; trying an older version" >&2
  done
  echo "$0: no version of $package could be fetched whole" >&2
  cat "$dir.log" >&2
  exit 1
}

: >"$out/versions"
for p in $packages; do fetch "$p"; done

# --- builds ----------------------------------------------------------------
prefix="$out/prefix"
# Builds and installs package $1 from its CMake project in folder $2, with
# the CMake options that follow.
build_from() {
  package=$1
  project=$2
  shift 2
  echo "Building $package"
  # Dates written into the build (libjpeg-turbo's build string) are those of
  # the package's last Debian change, as a Debian build of it gives them.
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$out/src/$package/debian/changelog" -S Timestamp)
  export SOURCE_DATE_EPOCH
  cmake -G Ninja -S "$project" -B "$out/work/$package" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMIRELIGHT_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$out/work/$package.log" 2>&1 ||
    { cat "$out/work/$package.log" >&2; exit 1; }
  cmake --build "$out/work/$package" --target install >>"$out/work/$package.log" 2>&1 ||
    { tail -n 50 "$out/work/$package.log" >&2; exit 1; }
  linked "$package"
}
# The same from the CMake project at the top of its sources.
build() {
  package=$1
  shift
  build_from "$package" "$out/src/$package" "$@"
}

# Lists the source files (relative to the package's source folder) of every
# object in the archives the package installed, with the headers each was
# compiled with, as Ninja recorded them; objects of the package's programs
# and tests are left out.
linked() {
  grep '\.a$' "$out/work/$1/install_manifest.txt" | while read -r archive; do
    x86_64-w64-mingw32-ar t "$archive"
  done >"$out/work/$1.members"
  ninja -C "$out/work/$1" -t deps | awk -v src="$out/src/$1/" '
    FNR == NR { member[$0] = 1; next }
    /^[^ \t]/ { object = $1; sub(/:$/, "", object); sub(/.*\//, "", object); keep = object in member; next }
    keep && index($1, src) == 1 { print substr($1, length(src) + 1) }
  ' "$out/work/$1.members" - | sort -u >"$out/linked/$1.txt"
  [ -s "$out/linked/$1.txt" ] || { echo "$0: no linked sources of $1 found" >&2; exit 1; }
}

build libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
  -DCMAKE_ASM_NASM_COMPILER=nasm
build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
build_from libzstd "$out/src/libzstd/build/cmake" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF
# liblzma alone: without getopt_long the project makes none of its programs.
build xz-utils -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DHAVE_GETOPT_LONG=OFF
# Its CMake project writes no pkg-config file, which libtiff's names. Its
# header declares the functions as imported from a DLL unless told that the
# library is static.
lzma_version=$(sed -n 's/^#define LZMA_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$prefix/include/lzma/version.h" | paste -s -d.)
cat >"$prefix/lib/pkgconfig/liblzma.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: liblzma
Description: General purpose data compression library
Version: $lzma_version
Cflags: -I\${includedir} -DLZMA_API_STATIC
Libs: -L\${libdir} -llzma
EOF
build libwebp -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
build lerc -DBUILD_SHARED_LIBS=OFF
# lzma.h is read without pkg-config here, so LZMA_API_STATIC is given too.
build tiff -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-docs=OFF \
  -Dtiff-contrib=OFF -Dcxx=OFF -Dwebp=ON -Dzstd=ON -Dlzma=ON -Djbig=OFF -Dlerc=ON \
  -Dlibdeflate=OFF -Djpeg=ON -Dzlib=ON -DCMAKE_C_FLAGS=-DLZMA_API_STATIC
build openjpeg2 -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF

# The pkg-config files find their prefix from where they lie, so that the
# prefix may be copied elsewhere and pointed at (MIRELIGHT_WINDOWS_PREFIX).
sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e "s|$prefix|\${prefix}|g" \
  "$prefix"/lib/pkgconfig/*.pc
rm -rf "$out/work" "$out/download"
printf '%s\n' "$wanted" >"$stamp"
echo "Windows libraries built in $out:"
cat "$out/versions"
