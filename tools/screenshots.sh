#!/bin/bash
# Runs the built program in real terminal emulators under Xvfb on a scratch
# copy of the bundled sample and writes PNGs of what a person sees: the
# splash, the main menu, the mood editor with a field open and the colour
# editor in each emulator found, and the install wizard in xterm; then one
# contact sheet of them all, terminals.png, a row per emulator.
#
#   tools/screenshots.sh [BINARY [OUTPUT_DIR]]    (default build/varnoset, screenshots/)
#
# The emulators: xterm, kitty, urxvt, st, mlterm, konsole, zutty and
# xfce4-terminal (a VTE one, under dbus-run-session). Those not installed are
# named with their Debian package and left out of the sheet. FONT picks the
# font (default DejaVu Sans Mono). Needs Debian xvfb, xdotool, imagemagick
# and x11-utils; xterm at least.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$here/build/varnoset}")
out=$(mkdir -p "${2:-$here/screenshots}" && cd "${2:-$here/screenshots}" && pwd)
font=${FONT-DejaVu Sans Mono}

missing=()
for tool in Xvfb:xvfb xterm:xterm xdotool:xdotool import:imagemagick montage:imagemagick \
    xdpyinfo:x11-utils; do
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
stop() {
    if [ -n "$term" ]; then
        # The emulator's whole group: dbus-run-session and what it started too.
        kill -- "-$term" 2>/dev/null || kill "$term" 2>/dev/null || true
        wait "$term" 2>/dev/null || true
    fi
    term=
}
cleanup() {
    stop
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The command line of each emulator at 80x25 with the font, running the
# program; "" where it is not installed.
emulator_command() {
    local program=$1
    case $2 in
        xterm)
            command -v xterm >/dev/null || return 1
            local options=(-geometry 80x25+0+0)
            [ -n "$font" ] && options+=(-fa "$font" -fs 11)
            command=(xterm "${options[@]}" -e "$program")
            ;;
        kitty)
            command -v kitty >/dev/null || return 1
            # Xvfb has no GPU: Mesa's software OpenGL instead.
            command=(env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o "font_family=$font"
                -o font_size=11 -o remember_window_size=no -o initial_window_width=80c
                -o initial_window_height=25c -o placement_strategy=top-left "$program")
            ;;
        urxvt)
            command -v urxvt >/dev/null || return 1
            command=(urxvt -geometry 80x25+0+0 -fn "xft:$font:size=11" -e "$program")
            ;;
        st)
            command -v stterm >/dev/null || return 1
            command=(stterm -g 80x25+0+0 -f "$font:size=11" -e "$program")
            ;;
        mlterm)
            command -v mlterm >/dev/null || return 1
            command=(mlterm -g 80x25+0+0 --fontsize 15 -e "$program")
            ;;
        konsole)
            command -v konsole >/dev/null || return 1
            command=(dbus-run-session konsole --separate --hide-menubar --hide-tabbar
                -p TerminalColumns=80 -p TerminalRows=25 -e "$program")
            ;;
        zutty)
            command -v zutty >/dev/null || return 1
            command=(env LIBGL_ALWAYS_SOFTWARE=1 zutty -geometry 80x25 -fontsize 15 -e "$program")
            ;;
        xfce4-terminal)
            command -v xfce4-terminal >/dev/null || return 1
            command=(dbus-run-session xfce4-terminal --disable-server --geometry 80x25+0+0
                --hide-menubar --hide-toolbar --hide-scrollbar -x "$program")
            ;;
    esac
}

# The Debian package of each emulator, for those not found.
declare -A package=([xterm]=xterm [kitty]=kitty [urxvt]=rxvt-unicode [st]=stterm
    [mlterm]=mlterm [konsole]=konsole [zutty]=zutty [xfce4-terminal]=xfce4-terminal)
emulators=(xterm kitty urxvt st mlterm konsole zutty xfce4-terminal)

window=
# Starts the program afresh in the emulator, with its default settings.
start() {
    stop
    rm -rf "$scratch/run" && mkdir "$scratch/run"
    cp "$here/sample/cv.cfg" "$here/sample/cv.log" "$scratch/run/"
    local command=()
    emulator_command "$binary" "$1"
    (cd "$scratch/run" && LANG=C.UTF-8 LC_ALL=C.UTF-8 exec setsid "${command[@]}") \
        >"$scratch/$1.log" 2>&1 &
    term=$!
    window=
    # The first window shown: only the emulator runs on this display.
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '.' 2>/dev/null | head -1) &&
            [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "screenshots.sh: $1 did not start" >&2; return 1; }
    xdotool windowmove "$window" 0 0 2>/dev/null || true
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 2  # the emulator's start, the splash's tone sweep, then its text
}
keys() {
    for key in "$@"; do
        xdotool key "$key" 2>/dev/null
        sleep 0.5
    done
    sleep 0.5
}
shot() {
    # The first window found can be gone by now (xfce4-terminal under
    # dbus-run-session), and import waits for ever on a window that is gone.
    timeout 20 import -window "$window" "$out/$1.png" 2>/dev/null || {
        window=$(xdotool search --onlyvisible --name '.' 2>/dev/null | head -1)
        timeout 20 import -window "$window" "$out/$1.png"
    }
    echo "$out/$1.png"
}

sheet=()
absent=()
for emulator in "${emulators[@]}"; do
    command=()
    if ! emulator_command "$binary" "$emulator"; then
        absent+=("$emulator (Debian: ${package[$emulator]})")
        continue
    fi
    start "$emulator" || continue
    # xfce4-terminal takes F1 for its help: Alt+1 to Alt+7 there.
    f1=F1 f6=F6
    [ "$emulator" = xfce4-terminal ] && f1=alt+1 f6=alt+6
    shot "$emulator-splash"
    keys space Return
    shot "$emulator-main-menu"
    keys "$f1" Down Return
    shot "$emulator-mood-editor-field"
    keys Escape Escape "$f6"
    shot "$emulator-colour-editor"
    for screen in splash main-menu mood-editor-field colour-editor; do
        sheet+=("$out/$emulator-$screen.png")
    done
    if [ "$emulator" = xterm ]; then
        start xterm
        keys space Right Return
        shot install-wizard
        for screen in splash main-menu mood-editor-field colour-editor; do
            cp "$out/xterm-$screen.png" "$out/$screen.png"
        done
    fi
done
stop

# One row per emulator, each picture labelled with its file name.
montage -label '%t' -pointsize 14 -tile 4x -geometry '640x420>+6+6' -background '#dddddd' \
    "${sheet[@]}" "$out/terminals.png"
echo "$out/terminals.png"
if [ ${#absent[@]} -gt 0 ]; then
    echo "screenshots.sh: not installed, left out of the sheet:" >&2
    printf '  %s\n' "${absent[@]}" >&2
fi
