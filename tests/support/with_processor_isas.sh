#!/bin/sh
# Runs a command with MIRELIGHT_PROCESSOR_ISAS set to the instruction sets of
# processing/kernel_choice.h that this processor reports in /proc/cpuinfo,
# least capable first ("portable sse2 ssse3 avx2 avx512"), as the operating
# system sees them rather than as the program finds them. Wine passes the
# variable on to a Windows program.
set -eu
flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
has() {
  for flag in "$@"; do
    case "$flags" in *" $flag "*) ;; *) return 1 ;; esac
  done
}
isas=portable
has sse2 && isas="$isas sse2"
has ssse3 && isas="$isas ssse3"
has avx2 && isas="$isas avx2"
has avx2 avx512f avx512bw avx512vl && isas="$isas avx512"
MIRELIGHT_PROCESSOR_ISAS=$isas exec "$@"
