#!/bin/sh
# Fails unless the exe imports the system's own DLLs alone: a static build
# needs nothing beside it.
#   tools/windows_imports.sh <program.exe>
set -eu
objdump=x86_64-w64-mingw32-objdump
command -v $objdump >/dev/null || { echo "windows_imports.sh: no $objdump (Debian: binutils-mingw-w64-x86-64)" >&2; exit 1; }
imports=$($objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
status=0
for dll in $imports; do
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
        kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | ntdll.dll | shell32.dll | \
            ole32.dll | ws2_32.dll | bcrypt.dll | api-ms-win-*.dll) ;;
        *) echo "windows_imports.sh: $1 imports $dll, which is no system DLL" >&2; status=1 ;;
    esac
done
[ $status -eq 0 ] && echo "$1 imports only system DLLs:" $imports
exit $status
