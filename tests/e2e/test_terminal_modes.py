"""The modes Varnoset sets in an xterm-like terminal, read from the raw bytes
it writes to a pseudo-terminal: metaSendsEscape (saved, set, and restored to
what it was), the field cursor's style and colour (Ss, Cs), each undone (Cr,
Se, the restore) on every way out: a normal end, a fatal alert, a fatal
signal and Ctrl-Z, and set again on the way back from the stop; the user's
own cursor style and colour, as the terminal reports them, given back after
the normal-cursor string (whose CSI ? 12 l stops a blink). Also: a
resize signal that leaves the size as it was sends nothing, and while the
too-small message shows, keys do nothing and Ctrl-C ends the run unsaved.

    python3 test_terminal_modes.py <varnoset binary> <sample cv.cfg>
"""

import os
import signal
import sys
import time
import unittest

from screen_cells import capability  # noqa: E402

import pty_session
from tmux_harness import read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None
TERM = "xterm-256color"

META_ON, META_OFF = b"\x1b[?1036s\x1b[?1036h", b"\x1b[?1036r"
MENU = b"F1: Edit Mood Kludges"


def modes():
    """The strings that set the modes, and the one that undoes them all."""
    return META_ON, META_OFF


def cursor_colour():
    """The field cursor's colour (Cs), and what gives the terminal's back
    where it did not say which it had (Cr)."""
    return capability(TERM, "Cs").replace(b"%p1%s", b"rgb:ff/ff/55"), capability(TERM, "Cr")


# The field's cursor style (Ss with 4), and, where the terminal did not say
# which style it had, the terminal's own one given back (never Se's block).
STYLE_SET, STYLE_BACK = b"\x1b[4 q", b"\x1b[0 q"


class Pty(pty_session.Session):
    """The program in an 80x25 pseudo-terminal in a scratch directory, given
    the files it is to find there."""

    def __init__(self, files, env=None, **answers):
        """answers: the cursor style and colour the terminal reports."""
        super().__init__([PROGRAM], TERM, contents=files, env_extra=env, **answers)
        self.dir = self.workdir

    size = staticmethod(pty_session.resize)

    def read(self, quiet=0.3, limit=10.0):
        """What comes until the output is quiet that long."""
        return self.read_until_quiet(quiet * 1000, limit_s=limit)[0]

    def wait(self, limit=10.0):
        """The raw wait status."""
        super().wait(limit_s=limit)
        return self.status



def to_menu(p):
    p.until(b"press any key")
    p.send(b" ")
    p.until(b"Edit Cv.cfg")
    p.send(b"\r")
    p.until(MENU)
    p.read()


class TerminalModes(unittest.TestCase):
    def check_given_back(self, output, times_set=1):
        on, off = modes()
        self.assertEqual(output.count(on), times_set, "modes set")
        self.assertGreater(output.rfind(off), output.rfind(on), "modes undone after the last set")
        self.assertEqual(output.count(off), times_set, "each set undone once")
        self.assertEqual(output.count(STYLE_SET), times_set, "cursor style set")
        self.assertEqual(output.count(STYLE_BACK), times_set, "cursor style given back")
        self.assertGreater(output.rfind(STYLE_BACK), output.rfind(STYLE_SET))
        colour, colour_back = cursor_colour()
        self.assertEqual(output.count(colour), times_set, "cursor colour set")
        self.assertEqual(output.count(colour_back), times_set, "cursor colour given back")
        self.assertGreater(output.rfind(colour_back), output.rfind(colour))
        self.assertNotIn(capability(TERM, "Se"), output, "Se's steady block never sent")

    def test_every_way_out_gives_the_modes_back(self):
        for name in ("Ss", "Se", "Cs", "Cr"):
            self.assertTrue(capability(TERM, name), f"{TERM} has {name}")

        def normal(p):
            to_menu(p)
            p.send(b"\x1b")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), 0)

        def fatal_alert(p):
            p.until(b"press any key")
            p.send(b" ")
            p.until(b"Edit Cv.cfg")
            p.send(b"\r")
            p.until(b"not a text file")
            p.send(b" ")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), 1)

        def terminated(p):
            to_menu(p)
            os.kill(p.pid, signal.SIGTERM)
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), -signal.SIGTERM)

        def in_a_field(p):
            to_menu(p)
            p.send(b"\x1bOP")
            p.until(b"Moods")
            p.send(b"\r")
            p.read()
            os.kill(p.pid, signal.SIGHUP)
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), -signal.SIGHUP)

        cases = [("normal end", normal, read_bytes(SAMPLE)),
                 ("fatal alert", fatal_alert, b"Swap Yes\r\n\x00\x01\x02binary\r\n"),
                 ("SIGTERM", terminated, read_bytes(SAMPLE)),
                 ("SIGHUP in a field", in_a_field, read_bytes(SAMPLE))]
        for name, run, cfg in cases:
            with self.subTest(name), Pty({"cv.cfg": cfg}) as p:
                run(p)
                self.check_given_back(p.output)

    def test_stop_gives_the_modes_back_and_the_return_sets_them_again(self):
        # Started from a pty of its own the program's group is orphaned, so
        # the stop itself does not happen; the handler's restore and the
        # set-up after it do.
        on, off = modes()
        with Pty({"cv.cfg": read_bytes(SAMPLE)}) as p:
            to_menu(p)
            os.kill(p.pid, signal.SIGTSTP)
            p.until(MENU, 5)
            p.read()
            self.assertIn(off, p.output)
            self.assertEqual(p.output.count(on), 2, "set again after the stop")
            self.assertLess(p.output.rfind(off), p.output.rfind(on))
            p.send(b"\x1b")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), 0)
            self.check_given_back(p.output, times_set=2)

    def each_way_out(self, check, **answers):
        """check(output, times given back) after a normal end, SIGTERM and a
        stop before a normal end, the terminal answering as told."""
        def normal(p):
            to_menu(p)
            p.send(b"\x1b")
            return 1

        def terminated(p):
            to_menu(p)
            os.kill(p.pid, signal.SIGTERM)
            return 1

        def stopped(p):
            to_menu(p)
            os.kill(p.pid, signal.SIGTSTP)
            p.until(MENU, 5)
            p.send(b"\x1b")
            return 2

        for name, run in (("normal end", normal), ("SIGTERM", terminated), ("stop", stopped)):
            with self.subTest(name), Pty({"cv.cfg": read_bytes(SAMPLE)}, **answers) as p:
                restores = run(p)
                p.wait()
                check(bytes(p.output), restores)

    def test_a_blinking_cursor_style_comes_back_blinking(self):
        # A blinking underline, as the terminal reports it, goes back after
        # the normal-cursor string, whose CSI ? 12 l stops the blink.
        blink_off = b"\x1b[?12l"
        self.assertIn(blink_off, capability(TERM, "cnorm"))

        def check(out, restores):
            self.assertEqual(out.count(b"\x1b[3 q"), restores, "given back each time")
            self.assertGreater(out.rfind(b"\x1b[3 q"), out.rfind(blink_off))

        self.each_way_out(check, cursor_style=3)

    def test_the_reported_cursor_colour_comes_back(self):
        # Given back as the terminal reported it, never as its default.
        colour = b"\x1b]12;rgb:ffff/0000/0000\x07"

        def check(out, restores):
            self.assertEqual(out.count(b"\x1b]12;?\x07"), 1, "asked once")
            self.assertEqual(out.count(colour), restores, "given back each time")
            self.assertGreater(out.rfind(colour), out.rfind(cursor_colour()[0]))
            self.assertNotIn(b"\x1b]112", out, "the colour's default never sent")

        self.each_way_out(check, cursor_colour="rgb:ffff/0000/0000")

    def test_without_colours_the_cursor_keeps_its_colour(self):
        with Pty({"cv.cfg": read_bytes(SAMPLE)}, {"NO_COLOR": "1"}) as p:
            to_menu(p)
            p.send(b"\x1b")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), 0)
        self.assertNotIn(b"\x1b]12;", p.output)
        self.assertNotIn(b"\x1b]112", p.output)
        self.assertIn(META_ON, p.output)

    def test_resize_to_the_same_size_sends_nothing(self):
        with Pty({"cv.cfg": read_bytes(SAMPLE)}) as p:
            to_menu(p)
            os.kill(p.pid, signal.SIGWINCH)
            self.assertEqual(p.read(quiet=0.5), b"")
            Pty.size(p.fd, 80, 25)
            self.assertEqual(p.read(quiet=0.5), b"")
            p.send(b"\x1b")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), 0)

    def test_keys_do_nothing_while_too_small(self):
        sample = read_bytes(SAMPLE)
        with Pty({"cv.cfg": sample}) as p:
            to_menu(p)
            Pty.size(p.fd, 60, 20)
            p.until(b"keys do nothing")
            # F1, then Escape twice: nothing opens, nothing is saved.
            p.send(b"\x1bOP")
            time.sleep(0.2)
            p.send(b"\x1b")
            time.sleep(0.2)
            p.send(b"\x1b")
            self.assertEqual(p.read(quiet=0.5), b"", "no reaction while too small")
            Pty.size(p.fd, 80, 25)
            picture = p.read(quiet=0.5)
            self.assertIn(MENU, picture)
            self.assertNotIn(b"Moods", picture)
            self.assertFalse(os.path.exists(os.path.join(p.dir, "backup.cfg")))
            # Ctrl-C still ends the run, unsaved.
            Pty.size(p.fd, 60, 20)
            p.until(b"Ctrl-C")
            p.send(b"\x03")
            self.assertEqual(os.waitstatus_to_exitcode(p.wait()), -signal.SIGINT)
            self.assertFalse(os.path.exists(os.path.join(p.dir, "backup.cfg")))
            with open(os.path.join(p.dir, "cv.cfg"), "rb") as f:
                self.assertEqual(f.read(), sample)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
