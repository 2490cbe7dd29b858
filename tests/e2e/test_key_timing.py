"""Keys as a terminal sends them, with the time between the bytes, in a
pseudo-terminal:

- every wait for "a key" takes an extended key whole: Alt+] or Alt+} at an
  alert saves nothing and ends nothing;
- a paste that pauses is still a paste, and its line ends press no key;
- each byte of a sequence follows the one before within the Escape delay:
  Alt with ] P _ ^ [ or O then keys typed apart types them all, and in the
  menu Alt+Shift+O then P is no F1, Alt+[ then 1 2 ~ no F2;
- Escape then Enter during the splash's tone sweep are two keys.

    python3 test_key_timing.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

import pty_session  # noqa: E402

PROGRAM = None
SAMPLE = None

MENU = b"F1: Edit Mood Kludges"
MOODS = b"Moods -- Varnoset"
ORIGINS = b"Origins -- Varnoset"
F1, F5, DOWN = b"\x1bOP", b"\x1b[15~", b"\x1b[B"
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"
SPLASH_FRAME = b"Varnoset 1.01"
# A key typed after another.
APART_S = 0.1


class Pty(pty_session.Session):
    """The program in an 80x25 pty, in a scratch directory holding a copy of
    the sample cv.cfg and no cv.log."""

    def __init__(self, keyboard_protocol=False):
        with open(SAMPLE, "rb") as f:
            cfg = f.read()
        super().__init__([PROGRAM], "xterm-256color", contents={"cv.cfg": cfg},
                         keyboard_protocol=keyboard_protocol)
        self.escape = b"\x1b[27u" if keyboard_protocol else b"\x1b"

    def read(self, quiet=0.3):
        return self.read_until_quiet(quiet * 1000, limit_s=10)[0]

    def key(self, data, quiet=0.3):
        self.send(data)
        return self.read(quiet)

    def typed_apart(self, *writes):
        """Each write on its own, APART_S after the one before."""
        for data in writes:
            self.send(data)
            self.read_until_quiet(APART_S * 1000, limit_s=1)

    def running(self):
        return os.waitpid(self.pid, os.WNOHANG) == (0, 0)

    def exists(self, name):
        return os.path.exists(os.path.join(self.workdir, name))

    def saved_moods(self):
        with open(os.path.join(self.workdir, "cv.cfg"), "rb") as f:
            return [line for line in f if line.startswith(b"Mood ")]

    def quit(self):
        """Escape out of the menu, which saves; the exit status."""
        self.send(self.escape)
        return self.wait(limit_s=10)


class AnyKey(unittest.TestCase):
    def test_alt_close_bracket_at_an_alert_saves_nothing(self):
        cases = [("Alt+}", b"\x1b}", False), ("Alt+] under the keyboard protocol",
                                               b"\x1b[93;3u", True)]
        for name, data, protocol in cases:
            with self.subTest(name), Pty(keyboard_protocol=protocol) as p:
                p.to_menu()
                before = len(p.output)
                p.send(F5)
                p.until(b"\a", since=before)  # the alert's bell
                p.read()
                p.key(data, quiet=0.5)
                self.assertTrue(p.running(), "the key at the alert ended the run")
                self.assertFalse(p.exists("backup.cfg"), "the key at the alert saved")
                self.assertIn(MOODS, p.key(F1), "the menu takes its keys again")
                p.key(p.escape)
                self.assertEqual(p.quit(), 0)
                self.assertTrue(p.exists("backup.cfg"), "Escape in the menu saves")


class SlowPaste(unittest.TestCase):
    def test_a_paste_that_pauses_presses_no_key(self):
        with Pty() as p:
            p.to_menu()
            p.key(F1)
            p.key(b"\r")  # the first mood's field
            p.send(PASTE_START + b"foo")
            time.sleep(0.7)  # longer than any sequence may take
            p.key(b"\rbar" + PASTE_END)
            self.assertTrue(p.running())
            # Escape leaves the field, dropping the paste, then the list.
            p.key(b"\x1b", quiet=0.4)
            self.assertIn(MENU, p.key(b"\x1b", quiet=0.4))
            self.assertEqual(p.quit(), 0)
            moods = b"".join(p.saved_moods())
            self.assertNotIn(b"foo", moods, "the paste's line end acted as Enter")
            self.assertNotIn(b"bar", moods)


class TypedApart(unittest.TestCase):
    def test_alt_with_a_sequence_start_then_keys_types_them_all(self):
        starts = [b"]", b"P", b"_", b"^", b"[", b"O"]
        with Pty() as p:
            p.to_menu()
            p.key(F1)
            for start in starts:
                p.key(b"\r")  # the field of the slot under the bar
                p.key(b"\x7f" * 40)  # emptied
                p.typed_apart(b"\x1b" + start, *[bytes([c]) for c in b"hello"])
                p.key(b"\r")
                p.key(DOWN)
            self.assertTrue(p.running())
            p.key(b"\x1b", quiet=0.4)
            self.assertEqual(p.quit(), 0)
            moods = p.saved_moods()
            for i, start in enumerate(starts):
                self.assertEqual(moods[i], b"Mood hello\r\n",
                                f"Alt+{start.decode()} then hello saved {moods[i]!r}")

    def test_in_the_menu_alt_then_keys_apart_open_no_editor(self):
        cases = [("Alt+Shift+O then P, not F1", [b"\x1bO", b"P"], MOODS),
                 ("Alt+[ then 1 2 ~, not F2", [b"\x1b[", b"1", b"2", b"~"], ORIGINS)]
        for name, writes, caption in cases:
            with self.subTest(name), Pty() as p:
                p.to_menu()
                before = len(p.output)
                p.typed_apart(*writes)
                p.read(quiet=0.4)
                self.assertNotIn(caption, bytes(p.output[before:]))
                self.assertTrue(p.running())
                self.assertEqual(p.quit(), 0)


class DuringTheSweep(unittest.TestCase):
    def test_escape_then_enter_stay_two_keys(self):
        # Far enough past the Escape delay that a busy machine, slow to read
        # the Escape, still sees the Enter come later.
        for gap_ms in (60, 150):
            with self.subTest(gap_ms=gap_ms), Pty() as p:
                p.until(SPLASH_FRAME)
                p.send(b"\x1b")  # ends the splash
                time.sleep(gap_ms / 1000)
                p.send(b"\r")  # Edit Cv.cfg in the start window
                p.until(MENU, limit_s=3)
                self.assertEqual(p.quit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
