"""The Windows build's console under wine, in tmux at 80x25: the splash, the
main menu, an edit in each kind of editor and the save, each screen and the
saved bytes compared with the Linux build's for the same keys; an Alt key,
pastes, a resize, Ctrl-C and a console too small. Wine's console draws the
cells as they are written; its VT processing is not what this checks.

    python3 test_wine_console.py <varnoset.exe> <sample cv.cfg> <wine prefix> <linux varnoset>

Wine turns the bytes tmux sends into console key records as they come: what
is sent in one go arrives in one read, which the program takes for a paste.
Keys are therefore sent one at a time, KEY_GAP apart.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from screen_cells import ANSI_OF_DOS, TABLE_OF_DOS, parse_cells  # noqa: E402
from tmux_harness import MAIN_MENU, HarnessError, Session, read_bytes, require_tool  # noqa: E402

PROGRAM = SAMPLE = PREFIX = LINUX = None
KEY_GAP = 0.25
# Wine's start takes a few seconds; the first one in a new prefix longer.
START_TIMEOUT = 60


def wine_env():
    return {
        "WINEPREFIX": PREFIX,
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "DISPLAY": "",
        "WAYLAND_DISPLAY": "",
    }


def wine_session(files=None, width=80, height=25):
    return Session(shutil.which("wine"), files=files, args=(PROGRAM,), env=wine_env(),
                   width=width, height=height)


def dos_colour(colour, default):
    """A DOS colour number from the 256-colour table the Linux build uses in
    tmux or the 16 ANSI colours Wine's console sends; Wine sends its
    default colours (light grey on black) as the terminal's own."""
    if colour is None:
        return default
    if colour in TABLE_OF_DOS:
        return TABLE_OF_DOS.index(colour)
    if colour < 16:
        return ANSI_OF_DOS.index(colour & 7) | (colour & 8)
    return f"colour {colour}"


def dos_picture(s):
    """The 80x25 screen as (character, foreground, background) cells in DOS
    colours, and the cursor (None when hidden). A blinking cell is shown
    swapped, as the cell path draws it where the console has no blink."""
    s.wait_for_stable(quiet=0.4, timeout=20)
    rows = parse_cells(s.capture(colours=True))
    picture = []
    for y in range(25):
        row = rows[y] if y < len(rows) else []
        for x in range(80):
            if x >= len(row):
                picture.append((" ", None, 0))
                continue
            c = row[x]
            fg, bg = dos_colour(c.fg, 7), dos_colour(c.bg, 0)
            if c.blink:
                fg, bg = bg, fg
            picture.append((c.char, None if c.char == " " else fg, bg))
    x, y, shown = s.pane("#{cursor_x},#{cursor_y},#{cursor_flag}").split(",")
    return picture, (int(x) + 1, int(y) + 1) if shown == "1" else None


def picture_differences(name, got, want):
    cells = [f"({i % 80 + 1},{i // 80 + 1}) {g} not {w}"
             for i, (g, w) in enumerate(zip(got[0], want[0])) if g != w]
    if got[1] != want[1]:
        cells.append(f"cursor {got[1]} not {want[1]}")
    return f"{name}: " + "; ".join(cells[:8]) + (" ..." if len(cells) > 8 else "")


def keys(s, *names):
    for name in names:
        s.send(name)
        time.sleep(KEY_GAP)


class Paste(str):
    """Text put in with tmux's paste-buffer, all in one go."""


def press(s, *entries):
    for entry in entries:
        if isinstance(entry, Paste):
            s.paste(entry)
        else:
            s.send(entry)
        time.sleep(KEY_GAP)


def field_closed_with(text):
    return lambda screen: text in screen and "\u2592" not in screen


# A run through every kind of editor: the keys of each step, what shows
# once they have acted, and the name of the screen compared there (None:
# not compared). The paste's line end is dropped, not taken as Enter.
EDITS = [
    ((), "press any key to start", "the splash"),
    (("Enter",), "1st Time Install", "the start window"),
    (("Enter",), MAIN_MENU, "the main menu"),
    (("M-2",), "Origins -- Varnoset", None),
    (("Down", "Enter"), "corner of the net\u2592", "a field in the origin editor"),
    (("X", "Enter"), field_closed_with("corner of the netX "), "an origin edited"),
    (("Escape",), MAIN_MENU, None),
    (("F4",), "Do You Want To:", None),
    (("Right", "Enter"), "Which one do you want to edit?", None),
    (("1", "Enter"), "Sample Point\u2592", "the user editor"),
    ((" ", "J", "r", "Enter"), field_closed_with("Sample Point Jr "), "a user edited"),
    (("Escape",), MAIN_MENU, None),
    (("F5",), "cv.log is 1200 bytes long", "the log deletion's question"),
    (("Enter",), MAIN_MENU, None),
    (("F6",), "VNS: Color Editor", "the colour editor"),
    (("Down", "Down", "Enter", "Escape"), MAIN_MENU, None),
    (("F7",), "Echo Description editor -- VNS", None),
    (("Down", "Enter", "Enter"), "Development\u2592", "a field in the echo editor"),
    ((Paste("s!\r"),), "Developments!\u2592", "a paste into the field"),
    (("Enter", "Enter"), field_closed_with("Developments! "), None),
    (("Down", "Del"), "Are you sure you want to delete this?", "the echo editor's question"),
    (("Enter",), "*DELETED*", "an echo description deleted"),
    (("Escape",), MAIN_MENU, None),
]


def run_edits(s):
    """The screens named in EDITS, the exit status after the save, and the
    files left."""
    pictures = []
    for entries, shown, name in EDITS:
        press(s, *entries)
        timeout = 20 if entries else START_TIMEOUT
        if callable(shown):
            s.wait_for(shown, timeout, name or "the edit")
        else:
            s.wait_for_text(shown, timeout)
        if name:
            pictures.append((name, dos_picture(s)))
    press(s, "Escape")
    status = s.wait_for_exit(20)
    return pictures, status, {name: s.read(name) for name in s.files()}


def to_menu(s):
    s.wait_for_text("press any key to start", START_TIMEOUT)
    keys(s, "Enter")
    s.wait_for_text("1st Time Install")
    keys(s, "Enter")
    s.wait_for_text("F1: Edit Mood Kludges")


class WineConsole(unittest.TestCase):
    maxDiff = None

    def test_each_editor_draws_and_saves_as_the_linux_build(self):
        files = {"cv.cfg": read_bytes(SAMPLE),
                 "cv.log": read_bytes(os.path.join(os.path.dirname(SAMPLE), "cv.log"))}
        with Session(LINUX, files=files) as s:
            want_pictures, want_status, want_files = run_edits(s)
        self.assertEqual(want_status, 0)
        saved = want_files["cv.cfg"]
        for edit in (b"corner of the netX\r\n", b"Sample Point Jr\r\n", b" Developments!  ",
                     b"\r\n Colors 10 2 14"):
            self.assertIn(edit, saved)
        self.assertNotIn(b"LOCAL.CHAT", saved)
        self.assertEqual(sorted(want_files), ["backup.cfg", "cv.cfg"])

        with wine_session(files) as s:
            pictures, status, saved_files = run_edits(s)
        differences = [picture_differences(name, got, want)
                       for (name, got), (_, want) in zip(pictures, want_pictures) if got != want]
        self.assertEqual(differences, [])
        self.assertEqual(status, 0)
        self.assertEqual(saved_files, want_files)

    def test_an_edit_in_the_mood_editor_saves_the_bytes_linux_saves(self):
        sample = read_bytes(SAMPLE)
        with wine_session({"cv.cfg": sample}) as s:
            to_menu(s)
            keys(s, "F1")
            s.wait_for_text("Moods -- Varnoset")
            keys(s, "Down", "Enter", " ", "!", "\u00e9", "Enter")
            s.wait_for_text("Tired but content !\u00e9")
            keys(s, "Escape")
            s.wait_for_text("F1: Edit Mood Kludges")
            keys(s, "Escape")
            self.assertEqual(s.wait_for_exit(20), 0)
            # As the Linux build saves for the same keys: the first slot is
            # the program's own mood, the second the typed one in 437.
            want = sample.replace(b"Mood Happy as a clam\r\n", b"Mood I Love VNS 1.01\r\n")
            want = want.replace(b"Mood Tired but content\r\n", b"Mood Tired but content !\x82\r\n")
            self.assertEqual(s.read("cv.cfg"), want)
            self.assertEqual(s.read("backup.cfg"), sample)
            self.assertIn("cv.cfg saved", s.screen())

    def test_alt_digit_a_paste_and_ctrl_c(self):
        with wine_session({"cv.cfg": read_bytes(SAMPLE)}) as s:
            to_menu(s)
            keys(s, "M-1")
            s.wait_for_text("Moods -- Varnoset")
            # A paste never acts as keys: its Enter would open the field.
            # (An Escape at its end is no help: Wine's console holds it back
            # for what may follow and hands it over alone, as a key.)
            s.send_text("ab\r")
            time.sleep(1)
            self.assertNotIn("\u2592", s.screen(), "the pasted Enter opened the field")
            keys(s, "Enter")
            s.wait_for_text("\u2592")
            s.send_text("pasted")
            s.wait_for_text("I Love VNS 1.01pasted")
            keys(s, "C-c")
            self.assertEqual(s.wait_for_exit(20), 130)
            self.assertEqual(s.files(), ["cv.cfg"])

    def test_a_resize_is_not_seen_and_the_next_screen_is_whole(self):
        # Wine's console keeps its own size whatever tmux's is, so the
        # program is told of no resize: it goes on at 80x25, and once the
        # pane is that size again the next screen it draws is whole.
        with wine_session({"cv.cfg": read_bytes(SAMPLE)}) as s:
            to_menu(s)
            menu = dos_picture(s)
            s.resize(70, 20)
            keys(s, "F1")
            s.wait_for_text("Off to bed")
            s.resize(80, 25)
            keys(s, "Escape")
            s.wait_for_text(MAIN_MENU)
            self.assertEqual(dos_picture(s), menu)
            keys(s, "Escape")
            self.assertEqual(s.wait_for_exit(20), 0)

    def test_a_console_too_small_says_so(self):
        with wine_session({"cv.cfg": read_bytes(SAMPLE)}, width=70, height=20) as s:
            s.wait_for_text("Varnoset needs a terminal of at least 80x24", START_TIMEOUT)
            keys(s, "Enter", "Escape")
            time.sleep(1)
            self.assertFalse(s.exited(), "keys acted while the message showed")
            keys(s, "C-c")
            self.assertEqual(s.wait_for_exit(20), 130)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    PROGRAM, SAMPLE, PREFIX, LINUX = (os.path.abspath(a) for a in sys.argv[1:5])
    if not os.access(LINUX, os.X_OK):
        raise HarnessError(f"no Linux build at {LINUX} to compare with (make build)")
    del sys.argv[1:5]
    require_tool("tmux", "tmux")
    require_tool("wine", "wine wine64")
    # The prefix made (once) by the runner the unit tests use.
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                          "wine_run.sh")
    subprocess.run(["sh", runner, PREFIX, PROGRAM, "--version"], check=True,
                   stdout=subprocess.DEVNULL)
    unittest.main()
