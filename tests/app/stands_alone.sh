#!/bin/sh
# Checks that a Windows program stands alone: a GUI program (no console
# window) that imports no DLL but those every Windows installation has.
#
#   tests/app/stands_alone.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
echo "$headers" | grep -q 'Subsystem.*(Windows GUI)' || { echo "$program is no GUI program" >&2; exit 1; }
status=0
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | ole32.dll | \
      oleaut32.dll | msvcrt.dll | shell32.dll | advapi32.dll | shlwapi.dll | uxtheme.dll) ;;
    *) echo "$program needs $dll, which Windows does not have" >&2; status=1 ;;
  esac
done
exit $status
