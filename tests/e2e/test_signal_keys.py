"""Ctrl-C, Ctrl-\\ and Ctrl-Z as the program reads them itself, with the
terminal's own signal characters off: typed, they end the run as those
signals would, nothing saved; pasted, they are dropped like any other
control byte and the paste goes on; a character the terminal's settings
(stty) disable or move elsewhere is a plain byte. Typed during the splash's
tone sweep, Ctrl-C ends the run there and then.

    python3 test_signal_keys.py <varnoset binary> <sample cv.cfg>
"""

import os
import signal
import sys
import unittest

import pty_session
from tmux_harness import read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

MENU = b"F1: Edit Mood Kludges"
F1 = b"\x1bOP"
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"


class Pty(pty_session.Session):
    """The program in an 80x25 pty, in a scratch copy of the sample, the
    terminal first set with stty's settings where given; a SIGQUIT leaves
    no core file."""

    def __init__(self, stty=None):
        setting = f"stty {stty} && " if stty else ""
        argv = ["sh", "-c", f'ulimit -c 0 && {setting}exec "$0"', PROGRAM]
        super().__init__(argv, "xterm-256color", contents={"cv.cfg": read_bytes(SAMPLE)})

    def key(self, data):
        self.send(data)
        self.read_until_quiet(300, limit_s=10)

    def in_the_first_mood(self):
        """The first mood's field open and emptied."""
        self.until(b"press any key")
        self.key(b" ")
        self.until(b"Edit Cv.cfg")
        self.key(b"\r")
        self.until(MENU)
        self.key(F1)
        self.key(b"\r")
        self.key(b"\x7f" * 30)

    def running(self):
        """True while the program runs; an ended one is left to wait()."""
        return os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None


class SignalKeys(unittest.TestCase):
    def test_each_is_a_signal_typed_and_nothing_pasted(self):
        # (case, stty settings, writes in the field, then: the mood saved,
        # or the signal the run ends with, unsaved).
        cases = [
            ("pasted Ctrl-C", None, [PASTE_START + b"X\x03Y" + PASTE_END], b"XY"),
            ("pasted Ctrl-\\", None, [PASTE_START + b"X\x1cY" + PASTE_END], b"XY"),
            ("pasted Ctrl-Z", None, [PASTE_START + b"X\x1aY" + PASTE_END], b"XY"),
            ("typed Ctrl-C", None, [b"X", b"\x03"], signal.SIGINT),
            ("typed Ctrl-\\", None, [b"X", b"\x1c"], signal.SIGQUIT),
            ("intr and quit disabled", "intr undef quit undef", [b"X\x03\x1cY"], b"X\x03\x1cY"),
            ("intr on Ctrl-X", "intr ^X", [b"X\x03", b"\x18"], signal.SIGINT),
        ]
        sample = read_bytes(SAMPLE)
        for name, stty, writes, outcome in cases:
            with self.subTest(name), Pty(stty) as p:
                p.in_the_first_mood()
                for data in writes:
                    self.assertTrue(p.running(), "the run ended before the last write")
                    p.key(data)
                if isinstance(outcome, bytes):
                    self.assertTrue(p.running(), "the run ended in the field")
                    p.key(b"\r")
                    p.key(b"\x1b")
                    p.send(b"\x1b")
                    self.assertEqual(p.wait(limit_s=10), 0)
                    self.assertIn(b"\r\nMood " + outcome + b"\r\n", p.file("cv.cfg"))
                else:
                    self.assertEqual(p.wait(limit_s=10), -outcome)
                    self.assertEqual(p.file("cv.cfg"), sample, "nothing saved")
                    self.assertIsNone(p.file("backup.cfg"))

    def test_ctrl_c_during_the_splash_sweep_ends_the_run_at_once(self):
        with Pty() as p:
            # The frame is drawn before the sweep, its texts after it.
            p.until(b"Varnoset 1.01")
            p.send(b"\x03")
            self.assertEqual(p.wait(limit_s=10), -signal.SIGINT)
            self.assertNotIn(b"press any key", p.output, "the sweep ran on after Ctrl-C")
            self.assertIsNone(p.file("backup.cfg"))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
