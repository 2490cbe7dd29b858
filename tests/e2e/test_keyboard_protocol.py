"""The program in a pty that plays a terminal speaking the progressive
keyboard protocol: the protocol is pushed only after the terminal said so,
Escape acts without a wait, a split sequence is never Escape, and the
keyboard mode is given back on every way out.

    python3 test_keyboard_protocol.py <varnoset binary> <sample cv.cfg>
"""

import os
import signal
import sys
import time
import unittest

import pty_session  # noqa: E402

PROGRAM = None
SAMPLE = None

PUSH, POP = b"\x1b[>1u", b"\x1b[<u"
ESCAPE = b"\x1b[27u"
F1, DOWN = b"\x1bOP", b"\x1b[B"
MOOD_CAPTION = "Moods -- Varnoset".encode()
MENU_LINE = b"F1: Edit Mood Kludges"
# Each mode the run sets, with its reset.
MODES = [(PUSH, POP), (b"\x1b[?2004h", b"\x1b[?2004l"), (b"\x1b[?1000h", b"\x1b[?1000l"),
         (b"\x1b[?1006h", b"\x1b[?1006l")]


def given_back(output):
    """Whether every mode was reset after it was last set."""
    return all(output.rfind(reset) > output.rfind(set_) >= 0 for set_, reset in MODES)


class Terminal:
    """One run; keys go in, output comes back until it is quiet."""

    def __init__(self, protocol):
        self.s = pty_session.Session([PROGRAM], "xterm-256color", [(SAMPLE, "cv.cfg")],
                                     keyboard_protocol=protocol)
        self.protocol = protocol

    def key(self, data, quiet_ms=250):
        self.s.send(data)
        return self.s.read_until_quiet(quiet_ms)[0]

    def to_menu(self):
        self.s.read_until_quiet(800)  # the splash, with its tone sweep
        self.key(b" ")
        out = self.key(b"\r")
        assert MENU_LINE in out, out
        return out

    def close(self):
        self.s.close()


class KeyboardProtocol(unittest.TestCase):
    @property
    def t(self):
        if not hasattr(self, "_t"):
            self._t = Terminal(protocol=True)
            self.addCleanup(self._t.close)
        return self._t

    def test_pushed_after_the_answer_and_popped_at_the_end(self):
        first = self.t.s.read_until_quiet(800)[0]
        self.assertIn(b"\x1b[?u\x1b[c", first, "asked at start")
        self.assertEqual(self.t.s.keyboard_flags, [1], "disambiguate escape codes")
        self.t.key(b" ")
        self.t.key(b"\r")
        self.t.key(ESCAPE)
        self.assertEqual(self.t.s.wait(), 0)
        self.assertEqual(self.t.s.keyboard_flags, [], "popped")
        self.assertEqual(self.t.s.output.count(PUSH), 1)
        self.assertEqual(self.t.s.output.count(POP), 1)
        self.assertTrue(given_back(self.t.s.output))

    def test_escape_at_once_and_a_split_arrow_is_the_arrow(self):
        self.t.to_menu()
        self.assertIn(MOOD_CAPTION, self.t.key(F1))
        # An arrow whose bytes come 300 ms apart moves the bar; it does not
        # close the editor.
        self.t.s.send(b"\x1b")
        time.sleep(0.3)
        moved = self.t.key(b"[B")
        self.assertNotIn(MENU_LINE, moved)
        self.assertTrue(moved, "the bar moved")
        # A lone Escape byte is a sequence cut short: dropped, never Escape.
        self.assertEqual(self.t.key(b"\x1b", quiet_ms=800), b"")
        self.assertIn(MENU_LINE, self.t.key(ESCAPE), "Escape closes the editor")
        # Alt+1 in the protocol's form is F1.
        self.assertIn(MOOD_CAPTION, self.t.key(b"\x1b[49;3u"))
        self.t.key(ESCAPE)
        self.t.key(ESCAPE)
        self.assertEqual(self.t.s.wait(), 0)

    def test_ctrl_z_gives_the_keyboard_mode_back_and_takes_it_again(self):
        self.t.to_menu()
        before = len(self.t.s.output)
        # Ctrl-Z as the protocol sends it. The pty's process group is
        # orphaned, so the stop itself is discarded; the mode still goes and
        # comes back around it.
        self.t.key(b"\x1b[122;5u")
        after = bytes(self.t.s.output[before:])
        self.assertIn(POP, after)
        self.assertGreater(after.rindex(PUSH), after.index(POP))
        self.assertEqual(self.t.s.keyboard_flags, [1])
        self.t.key(ESCAPE)
        self.assertEqual(self.t.s.wait(), 0)
        self.assertEqual(self.t.s.keyboard_flags, [])

    def test_signals_pop_it(self):
        cases = [("Ctrl-C as the protocol sends it", b"\x1b[99;5u", -signal.SIGINT),
                 ("Ctrl-\\ as the protocol sends it", b"\x1b[92;5u", -signal.SIGQUIT),
                 ("SIGTERM", None, -signal.SIGTERM)]
        for name, data, status in cases:
            with self.subTest(name):
                t = Terminal(protocol=True)
                try:
                    t.to_menu()
                    self.assertEqual(t.s.keyboard_flags, [1])
                    if data:
                        t.s.send(data)
                    else:
                        os.kill(t.s.pid, signal.SIGTERM)
                    self.assertEqual(t.s.wait(), status)
                    # The handler's restore text, written on the way out.
                    self.assertTrue(given_back(t.s.output))
                finally:
                    t.close()


class WithoutTheProtocol(unittest.TestCase):
    def test_never_pushed_and_escape_after_the_delay(self):
        t = Terminal(protocol=False)
        try:
            t.to_menu()
            self.assertIn(MOOD_CAPTION, t.key(F1))
            self.assertIn(MENU_LINE, t.key(b"\x1b"), "a lone Escape after its delay")
            t.key(b"\x1b")
            self.assertEqual(t.s.wait(), 0)
            self.assertNotIn(PUSH, t.s.output)
            self.assertNotIn(POP, t.s.output)
        finally:
            t.close()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
