#!/bin/bash
# Runs the built program in real terminal emulators under Xvfb on a scratch
# copy of the bundled sample and writes PNGs of what a person sees, each
# emulator with its own default font and settings: the splash, the main menu,
# the mood editor with a field open, the same field after typing, an Alt key
# and a paste, the colour editor, the user editor, an alert, and the shell
# after the program has ended; the install wizard in xterm too; then one
# contact sheet of them all, terminals.png, a row per emulator.
#
#   tools/screenshots.sh [BINARY [OUTPUT_DIR]]    (default build/varnoset, screenshots/)
#
# The emulators: xterm, kitty, urxvt, st, mlterm, konsole, zutty, alacritty,
# qterminal and the VTE ones xfce4-terminal, gnome-terminal and lxterminal.
# Those not installed are named with their Debian package and left out of the
# sheet. Each runs a shell that runs the program and stays, so the last shot
# is the shell's screen after the run. Where an emulator keeps a key for
# itself the key sent instead is printed at each use. A shot is refused (a
# placeholder in the sheet, exit status 1 at the end) when the terminal is
# smaller than 80x24 or when a window other than the emulator's main one is
# showing. Needs Debian xvfb, xdotool, imagemagick, x11-utils and xclip;
# xterm at least.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$here/build/varnoset}")
out=$(mkdir -p "${2:-$here/screenshots}" && cd "${2:-$here/screenshots}" && pwd)

missing=()
for tool in Xvfb:xvfb xterm:xterm xdotool:xdotool import:imagemagick montage:imagemagick \
    xdpyinfo:x11-utils xwininfo:x11-utils xprop:x11-utils xclip:xclip; do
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
# A home of its own: no user's settings reach the emulators, so each shows
# its defaults.
mkdir -m 700 "$scratch/home" "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/runtime
xvfb=
term=
clip=()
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
    [ ${#clip[@]} -gt 0 ] && kill "${clip[@]}" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# What is pasted: both selections hold it, so that Shift+Insert pastes it
# whichever one the emulator reads. Two code page 437 letters beyond ASCII.
paste_text='Pasted ±½ text'
for selection in primary clipboard; do
    printf '%s' "$paste_text" | xclip -quiet -selection "$selection" >/dev/null 2>&1 &
    clip+=($!)
done

# The shell each emulator runs: it notes its terminal for the size check,
# runs the program in the scratch directory, says how it ended and stays.
cat >"$scratch/session" <<EOF
#!/bin/bash
tty >$(printf %q "$scratch/tty")
cd $(printf %q "$scratch/run")
printf '\$ varnoset\n'
LANG=C.UTF-8 LC_ALL=C.UTF-8 $(printf %q "$binary")
printf 'exit status %d\n' \$?
PS1='\$ ' exec bash --norc --noprofile -i
EOF
chmod +x "$scratch/session"

# The command line of each emulator at 80x25 with its default font, running
# the session; fails where the emulator is not installed. Sets class to the
# class of the emulator's main window.
emulator_command() {
    local session=$2
    case $1 in
        xterm)
            command=(xterm -geometry 80x25+0+0 -e "$session") class=XTerm
            ;;
        kitty)
            # Xvfb has no GPU: Mesa's software OpenGL instead.
            command=(env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no
                -o initial_window_width=80c -o initial_window_height=25c
                -o placement_strategy=top-left "$session") class=kitty
            ;;
        urxvt) command=(urxvt -geometry 80x25+0+0 -e "$session") class=URxvt ;;
        st) command=(stterm -g 80x25+0+0 -e "$session") class=st-256color ;;
        mlterm) command=(mlterm -g 80x25+0+0 -e "$session") class=mlterm ;;
        konsole)
            command=(dbus-run-session konsole --separate --hide-menubar --hide-tabbar
                -p TerminalColumns=80 -p TerminalRows=25 -e "$session") class=konsole
            ;;
        zutty)
            command=(env LIBGL_ALWAYS_SOFTWARE=1 zutty -geometry 80x25 -e "$session") class=Zutty
            ;;
        alacritty)
            command=(env LIBGL_ALWAYS_SOFTWARE=1 alacritty -o window.dimensions.columns=80
                -o window.dimensions.lines=25 -e "$session") class=Alacritty
            ;;
        qterminal)
            # No size option: the window is resized to fit once it shows.
            command=(qterminal -e "$session") class=qterminal
            ;;
        xfce4-terminal)
            command=(dbus-run-session xfce4-terminal --disable-server --geometry 80x25+0+0
                --hide-menubar --hide-toolbar --hide-scrollbar -x "$session")
            class=Xfce4-terminal
            ;;
        gnome-terminal)
            command=(dbus-run-session gnome-terminal --wait --geometry=80x25+0+0 -- "$session")
            class=Gnome-terminal
            ;;
        lxterminal)
            command=(lxterminal --geometry=80x25 -e "$session") class=Lxterminal
            ;;
    esac
    command -v "${package_command[$1]}" >/dev/null
}

emulators=(xterm kitty urxvt st mlterm konsole zutty alacritty qterminal xfce4-terminal
    gnome-terminal lxterminal)
# EMULATORS="xterm kitty" runs those alone.
[ -n "${EMULATORS:-}" ] && read -ra emulators <<<"$EMULATORS"
# The Debian package of each emulator, for those not found, and its command.
declare -A package=([xterm]=xterm [kitty]=kitty [urxvt]=rxvt-unicode [st]=stterm
    [mlterm]=mlterm [konsole]=konsole [zutty]=zutty [alacritty]=alacritty
    [qterminal]=qterminal [xfce4-terminal]=xfce4-terminal [gnome-terminal]=gnome-terminal
    [lxterminal]=lxterminal)
declare -A package_command=([xterm]=xterm [kitty]=kitty [urxvt]=urxvt [st]=stterm
    [mlterm]=mlterm [konsole]=konsole [zutty]=zutty [alacritty]=alacritty
    [qterminal]=qterminal [xfce4-terminal]=xfce4-terminal [gnome-terminal]=gnome-terminal
    [lxterminal]=lxterminal)
# Keys an emulator keeps for itself, with the key sent in their place and why.
declare -A swap=(
    [xfce4-terminal F1]="alt+1:F1 opens xfce4-terminal's help dialog"
)

# A window's left, top, width and height in pixels.
window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4}
        /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# The one window of the emulator a person looks at, or why there is none: a
# window of another class, or a transient or dialog one, is a pop-up.
main_window() {
    local id main='' others=() x y w h type
    for id in $(xdotool search --maxdepth 1 --onlyvisible --name '' 2>/dev/null); do
        read -r x y w h <<<"$(window_geometry "$id")"
        [ -n "$h" ] || continue  # gone meanwhile
        # The root window, and windows kept off the screen or too small to see.
        [ "$id" = "$root" ] && continue
        [ $((x + w)) -le 0 ] || [ $((y + h)) -le 0 ] || [ "$w" -le 2 ] || [ "$h" -le 2 ] && continue
        type=$(xprop -id "$id" WM_CLASS WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE 2>/dev/null)
        if [ -z "$main" ] && grep -q "WM_CLASS(STRING) = .*\"$class\"$" <<<"$type" &&
            ! grep -q 'WM_TRANSIENT_FOR(WINDOW)' <<<"$type" &&
            ! grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_[^N]' <<<"$type"; then
            main=$id
        else
            others+=("\"$(xdotool getwindowname "$id" 2>/dev/null)\" ${w}x$h")
        fi
    done
    if [ -z "$main" ]; then
        why="no main window of class $class"
    elif [ ${#others[@]} -gt 0 ]; then
        why="a window other than the main one is showing: ${others[*]}"
    else
        window=$main
        return 0
    fi
    return 1
}
# The terminal's size in cells as the program sees it: rows and columns.
terminal_size() {
    [ -s "$scratch/tty" ] && stty -F "$(cat "$scratch/tty")" size 2>/dev/null
}

window=
why=
refused=()
# Starts the session afresh in the emulator, with its default settings.
start() {
    stop
    rm -rf "$scratch/run" "$scratch/tty" && mkdir "$scratch/run"
    cp "$here/sample/cv.cfg" "$here/sample/cv.log" "$scratch/run/"
    local command=()
    emulator_command "$1" "$scratch/session"
    setsid "${command[@]}" >"$scratch/$1.log" 2>&1 &
    term=$!
    window=
    for _ in $(seq 100); do
        [ -s "$scratch/tty" ] && main_window && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "screenshots.sh: $1 did not start: $why" >&2; return 1; }
    xdotool windowmove "$window" 0 0 2>/dev/null || true
    local size rows columns
    size=$(terminal_size) || true
    read -r rows columns <<<"${size:-0 0}"
    if [ "$rows" -gt 0 ] && { [ "$rows" -lt 25 ] || [ "$columns" -lt 80 ]; }; then
        # An emulator without a size option: make its window as large as
        # 80x25 cells need, as a person would drag it, from its cell size.
        local width height
        read -r _ _ width height <<<"$(window_geometry "$window")"
        [ "$columns" -lt 80 ] && width=$((width + (80 - columns) * width / columns + 8))
        [ "$rows" -lt 25 ] && height=$((height + (25 - rows) * height / rows + 8))
        xdotool windowsize "$window" "$width" "$height" 2>/dev/null || true
        sleep 1
        echo "screenshots.sh: $1: started at ${columns}x$rows cells; window resized to" \
            "$(terminal_size | awk '{print $2 "x" $1}')" >&2
    fi
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 2  # the emulator's start, the splash's tone sweep, then its text
}
# Presses keys, each a moment after the one before; a key the emulator keeps
# is replaced by its stand-in, saying so.
keys() {
    local key send
    for key in "$@"; do
        send=$key
        if [ -n "${swap[$emulator $key]:-}" ]; then
            send=${swap[$emulator $key]%%:*}
            echo "screenshots.sh: $emulator: sends $send for $key (${swap[$emulator $key]#*:})" >&2
        fi
        xdotool key "$send" 2>/dev/null
        sleep 0.5
    done
    sleep 0.5
}
# Text typed as a person would type it.
type_text() {
    xdotool type --delay 80 "$1" 2>/dev/null
    sleep 0.5
}
# A shot of the emulator's main window, refused when a pop-up shows or the
# terminal is smaller than 80x24; a placeholder saying why takes its place
# in the sheet.
shot() {
    local size rows columns
    why=
    if main_window; then
        size=$(terminal_size) || true
        read -r rows columns <<<"${size:-0 0}"
        [ "$rows" -ge 24 ] && [ "$columns" -ge 80 ] ||
            why="the terminal is ${columns}x$rows cells, less than 80x24"
    fi
    if [ -z "$why" ] && timeout 20 import -window "$window" "$out/$1.png" 2>/dev/null; then
        echo "$out/$1.png"
    else
        why=${why:-the window could not be captured}
        echo "screenshots.sh: refused the shot $1: $why" >&2
        refused+=("$1: $why")
        convert -size 640x400 xc:'#f4d0d0' -font DejaVu-Sans -pointsize 18 -gravity center \
            -annotate 0 "$(fold -s -w 50 <<<"refused: $why")" "$out/$1.png"
    fi
    sheet+=("$out/$1.png")
}

root=$(xwininfo -root | awk '/Window id:/{print $4}')
root=$((root))
sheet=()
absent=()
for emulator in "${emulators[@]}"; do
    command=()
    if ! emulator_command "$emulator" "$scratch/session"; then
        absent+=("$emulator (Debian: ${package[$emulator]})")
        continue
    fi
    start "$emulator" || continue
    shot "$emulator-splash"
    keys space Return
    shot "$emulator-main-menu"
    keys F1 Down Return
    shot "$emulator-mood-editor-field"
    # The value rubbed out, typed text, an Alt key that must change nothing,
    # then a paste.
    xdotool key --repeat 20 --delay 40 BackSpace 2>/dev/null
    type_text 'typed '
    keys alt+x shift+Insert
    shot "$emulator-paste"
    keys Escape Escape F6
    shot "$emulator-colour-editor"
    # The user editor on the first user block, its bar moved down twice.
    keys Escape F4 Right Return 1 Down Down
    shot "$emulator-user-editor"
    # The log deleted, then F5 again: the alert that it is not there.
    keys Escape F5 Return F5
    shot "$emulator-alert"
    keys space Escape
    # The shell takes keys as before the run.
    type_text 'echo back in the shell'
    keys Return
    shot "$emulator-after-exit"
    if [ "$emulator" = xterm ]; then
        start xterm
        keys space Right Return
        shot install-wizard
        unset 'sheet[-1]'
        for screen in splash main-menu mood-editor-field colour-editor; do
            cp "$out/xterm-$screen.png" "$out/$screen.png"
        done
    fi
done
stop

# One row per emulator, each picture labelled with its file name.
montage -font DejaVu-Sans -label '%t' -pointsize 14 -tile 8x -geometry '480x320>+6+6' \
    -background '#dddddd' "${sheet[@]}" "$out/terminals.png"
echo "$out/terminals.png"
if [ ${#absent[@]} -gt 0 ]; then
    echo "screenshots.sh: not installed, left out of the sheet:" >&2
    printf '  %s\n' "${absent[@]}" >&2
fi
if [ ${#refused[@]} -gt 0 ]; then
    echo "screenshots.sh: shots refused:" >&2
    printf '  %s\n' "${refused[@]}" >&2
    exit 1
fi
