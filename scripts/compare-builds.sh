#!/bin/sh
# Checks that the Linux and the Windows builds agree: builds
# tests/tools/reveal_digest for both (the default and windows presets, the
# Windows one with scripts/build-windows.sh), makes the library fixtures, and
# runs both over every picture of tests/fixtures/own, the library fixtures
# and the fuzzing corpus, the Windows build under Wine with a throwaway
# prefix (tests/tools/builds_agree.sh). Fails when a file comes out
# differently, but for the metafiles, which each system draws with a renderer
# of its own: those it lists, with their formats.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" build libraries decoders windows/wine
cmake --preset default >/dev/null
cmake --build --preset default --target reveal_digest
"$root/scripts/build-windows.sh"

# shellcheck source=scripts/lib/throwaway.sh
. "$root/scripts/lib/throwaway.sh"
throwaway_wine compare

sh tests/fixtures/make_library_fixtures.sh "$tmp/library" >/dev/null
# shellcheck disable=SC2046
set -- $(ls -d tests/fixtures/own/* "$tmp"/library/* tests/fuzz/corpus/* |
  grep -E '\.(bmp|ico|tga|png|tif|j2k|jp2|jpg|gif|wmf|emf)$')
status=0
tests/tools/builds_agree.sh build/default/tests/tools/reveal_digest \
  "scripts/lib/wine.sh build/windows/tests/tools/reveal_digest.exe" "$@" || status=$?
exit $status
