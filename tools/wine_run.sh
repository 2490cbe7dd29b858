#!/bin/sh
# Runs a Windows program under wine, in a wine prefix of its own that is
# made on first use, with no display and no terminal (as in CI):
#   tools/wine_run.sh <prefix directory> <program.exe> [arguments...]
set -eu
if [ $# -lt 2 ]; then
    echo "usage: wine_run.sh <prefix directory> <program.exe> [arguments...]" >&2
    exit 2
fi
prefix=$1
shift
for tool in wine wineboot wineserver; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "wine_run.sh: $tool not found (Debian: wine wine64)" >&2; exit 1; }
done
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEARCH=win64 WINEDEBUG=-all
# No Mono, no Gecko (the first start would offer to fetch them), no menu
# entries or file associations written outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# The prefix is made once, by one run at a time. It counts as made only
# when wineboot finished and left kernel32 in place: a start cut short
# leaves a prefix that every later run would fail in, so it is made anew.
made="$WINEPREFIX/.made"
if [ ! -f "$made" ]; then
    (
        flock 9
        if [ ! -f "$made" ]; then
            find "$WINEPREFIX" -mindepth 1 -maxdepth 1 ! -name .made.lock -exec rm -rf {} +
            log="$WINEPREFIX/.wineboot.log"
            if wineboot --init >"$log" 2>&1 </dev/null && wineserver --wait &&
                [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
                touch "$made"
            else
                echo "wine_run.sh: the wine prefix could not be made; wineboot said:" >&2
                cat "$log" >&2
                exit 1
            fi
        fi
    ) 9>"$WINEPREFIX/.made.lock"
fi
# A terminal stays the program's console; anything else (CI's none) is
# kept from it.
if [ -t 0 ]; then
    exec wine "$@"
fi
exec wine "$@" </dev/null
