"""The Windows build's console under wine, in tmux at 80x25: the splash, the
main menu, an edit in the mood editor and its save, an Alt key, a paste,
Ctrl-C and a console too small. Wine's console draws the cells as they are
written; its VT processing is not what this checks.

    python3 test_wine_console.py <varnoset.exe> <sample cv.cfg> <wine prefix>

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
from tmux_harness import Session, read_bytes, require_tool  # noqa: E402

PROGRAM = SAMPLE = PREFIX = None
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


def keys(s, *names):
    for name in names:
        s.send(name)
        time.sleep(KEY_GAP)


def to_menu(s):
    s.wait_for_text("press any key to start", START_TIMEOUT)
    keys(s, "Enter")
    s.wait_for_text("1st Time Install")
    keys(s, "Enter")
    s.wait_for_text("F1: Edit Mood Kludges")


class WineConsole(unittest.TestCase):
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

    def test_a_console_too_small_says_so(self):
        with wine_session({"cv.cfg": read_bytes(SAMPLE)}, width=70, height=20) as s:
            s.wait_for_text("Varnoset needs a terminal of at least 80x24", START_TIMEOUT)
            keys(s, "Enter", "Escape")
            time.sleep(1)
            self.assertFalse(s.exited(), "keys acted while the message showed")
            keys(s, "C-c")
            self.assertEqual(s.wait_for_exit(20), 130)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    PROGRAM, SAMPLE, PREFIX = (os.path.abspath(a) for a in sys.argv[1:4])
    sys.argv[1:] = []
    require_tool("tmux", "tmux")
    require_tool("wine", "wine wine64")
    # The prefix made (once) by the runner the unit tests use.
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                          "wine_run.sh")
    subprocess.run(["sh", runner, PREFIX, PROGRAM, "--version"], check=True,
                   stdout=subprocess.DEVNULL)
    unittest.main()
