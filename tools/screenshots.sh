#!/bin/bash
# Runs the built program in a real xterm under Xvfb on a scratch copy of the
# bundled sample and writes PNGs of what a person sees: the splash, the main
# menu, the mood editor with a field open, the colour editor and the install
# wizard.
#
#   tools/screenshots.sh [BINARY [OUTPUT_DIR]]    (default build/varnoset, screenshots/)
#
# FONT picks the xterm font (default DejaVu Sans Mono; FONT= for xterm's own
# bitmap font). Needs Debian xterm, xvfb, xdotool and imagemagick.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$here/build/varnoset}")
out=$(mkdir -p "${2:-$here/screenshots}" && cd "${2:-$here/screenshots}" && pwd)
font=${FONT-DejaVu Sans Mono}

missing=()
for tool in Xvfb:xvfb xterm:xterm xdotool:xdotool import:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "screenshots.sh: needs the Debian packages: ${missing[*]}" >&2
    exit 1
fi
[ -x "$binary" ] || { echo "screenshots.sh: no program at $binary (make build)" >&2; exit 1; }

# A display nobody uses.
display=77
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
export DISPLAY=:$display
scratch=$(mktemp -d)
xvfb=
term=
cleanup() {
    [ -n "$term" ] && kill "$term" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

window=
# Starts the program afresh in an 80x25 xterm with its default settings.
start() {
    [ -n "$term" ] && kill "$term" 2>/dev/null && wait "$term" 2>/dev/null || true
    rm -rf "$scratch/run" && mkdir "$scratch/run"
    cp "$here/sample/cv.cfg" "$here/sample/cv.log" "$scratch/run/"
    local options=(-geometry 80x25+0+0)
    [ -n "$font" ] && options+=(-fa "$font" -fs 11)
    (cd "$scratch/run" && LANG=C.UTF-8 LC_ALL=C.UTF-8 exec xterm "${options[@]}" -e "$binary") \
        >/dev/null 2>&1 &
    term=$!
    window=
    for _ in $(seq 50); do
        window=$(xdotool search --pid "$term" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "screenshots.sh: xterm did not start" >&2; exit 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 1  # the splash's tone sweep, then its text
}
keys() {
    for key in "$@"; do
        xdotool key "$key" 2>/dev/null
        sleep 0.4
    done
    sleep 0.3
}
shot() {
    import -window "$window" "$out/$1.png"
    echo "$out/$1.png"
}

start
shot splash
keys space Return
shot main-menu
keys F1 Down Return
shot mood-editor-field
keys Escape Escape F6
shot colour-editor
start
keys space Right Return
shot install-wizard
