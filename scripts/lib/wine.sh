#!/bin/sh
# Runs a Windows program under Wine, as wine does, but with the Linux side's
# address space laid out without randomisation:
#
#   scripts/lib/wine.sh PROGRAM [ARGUMENTS...]
#
# Debian's Wine has no preloader to keep the addresses a Windows process
# needs free before Linux fills them. Its loader is linked at 0x7d000000, and
# the kernel starts the loader's brk heap anywhere in the gigabyte above
# that. About one start in some thousands, the heap covers the page Wine maps
# at 0x7ffe0000 for every process, and Wine ends with status 1 before the
# program has run ("failed to map the shared user data", shown only when
# WINEDEBUG lets errors through). Without randomisation the heap follows the
# loader, far below that page. The Windows processes that this one starts
# inherit the layout.
exec setarch -R wine "$@"
