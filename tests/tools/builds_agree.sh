#!/bin/sh
# Runs two builds' reveal_digest over the same pictures and compares what
# they print, file by file. Every file must come out identical, but for the
# metafiles (WMF, EMF) that only the systems' picture readers take: each
# system draws them with a renderer of its own (libwmf, GDI), and GTK has none
# for EMF. Those may differ and are listed, as are their formats. So may a
# TIFF of the JBIG codec (tiff_jbig.tif), which the Windows build leaves out
# of its libtiff: jbigkit is under the GPL, which a static link would extend
# to the whole program.
#
#   tests/tools/builds_agree.sh "LINUX_COMMAND" "WINDOWS_COMMAND" FILE...
#
# Each command is split at spaces, e.g. "scripts/lib/wine.sh build/windows/.../reveal_digest.exe".
set -eu
[ $# -ge 3 ] || { echo "usage: $0 FIRST_COMMAND SECOND_COMMAND FILE..." >&2; exit 2; }
first=$1
second=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086
$first "$@" >"$tmp/first"
# shellcheck disable=SC2086
$second "$@" | tr -d '\r' >"$tmp/second"
[ "$(wc -l <"$tmp/first")" -eq $# ] || { echo "$0: $first printed no line for some file" >&2; exit 1; }
[ "$(wc -l <"$tmp/second")" -eq $# ] || { echo "$0: $second printed no line for some file" >&2; exit 1; }

status=0
same=0
differing_formats=""
exec 3<"$tmp/second"
while IFS= read -r a && IFS= read -r b <&3; do
  if [ "$a" = "$b" ]; then
    same=$((same + 1))
    continue
  fi
  route_a=$(echo "$a" | cut -d' ' -f2)
  route_b=$(echo "$b" | cut -d' ' -f2)
  name=$(echo "$a" | cut -d' ' -f1)
  if [ "$route_a" != loader ] && [ "$route_b" != loader ] &&
    { [ "${name##*.}" = wmf ] || [ "${name##*.}" = emf ]; }; then
    echo "differs (picture reader): $a | $b"
    differing_formats="$differing_formats ${name##*.}"
  elif [ "$(basename "$name")" = tiff_jbig.tif ]; then
    echo "differs (no JBIG codec on Windows): $a | $b"
  else
    echo "DIFFERS: $a | $b"
    status=1
  fi
done <"$tmp/first"
echo "$same of $# files agree"
if [ -n "$differing_formats" ]; then
  echo "formats the picture readers read differently:$(printf '%s\n' $differing_formats | sort -u | tr '\n' ' ')"
fi
exit $status
