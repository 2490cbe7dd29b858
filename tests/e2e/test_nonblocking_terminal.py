"""A terminal left non-blocking by another program on it: a write that meets
EAGAIN is tried again once the terminal takes more, so the terminal is given
back whole. A seam (tests/seams/write_seam.cpp, loaded with LD_PRELOAD) makes
the first write that turns mouse reporting off fail so, and says whether
that text was written in the end.

And a reader that stops at the exit (the pty's output stopped from outside,
as flow control does): the restore waits for it in poll, without spinning,
and goes out whole and in order once it reads again; if it stays stopped
past the restore's wait, the run ends writing nothing more and says so on
standard error, before the line on what became of cv.cfg.

    python3 test_nonblocking_terminal.py <varnoset binary> <sample cv.cfg>
"""

import os
import shutil
import sys
import tempfile
import termios
import time
import unittest

import pty_session

from tmux_harness import Session, reach_main_menu  # noqa: E402
from tmux_harness import read_bytes as read  # noqa: E402
from screen_cells import check_terminal_given_back  # noqa: E402

PROGRAM = None
SAMPLE = None


class NonBlockingTerminal(unittest.TestCase):
    def test_restore_that_meets_eagain_still_gives_the_terminal_back(self):
        seam = os.path.join(os.path.dirname(PROGRAM), "varnoset_write_seam.so")
        self.assertTrue(os.path.exists(seam), f"{seam} not built (the tests' CMake builds it)")
        sample = read(SAMPLE)
        asan = os.environ.get("ASAN_OPTIONS", "")
        marks = tempfile.mkdtemp(prefix="varnoset-seam-")
        self.addCleanup(shutil.rmtree, marks, True)
        log = os.path.join(marks, "log")
        env = {"LD_PRELOAD": seam, "VARNOSET_WRITE_SEAM_LOG": log,
               "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
        with Session(PROGRAM, files={"cv.cfg": sample}, env=env, mouse=True) as s:
            reach_main_menu(s)
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            with open(log) as f:
                self.assertEqual(f.read(), "failed\nwritten\n", "the restore was not tried again")
            check_terminal_given_back(self, s)


# Sets the terminal non-blocking (for the standard input, output and error
# it shares), sends standard error to a file, and runs the program.
NONBLOCKING = """
import fcntl, os, sys
fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)
os.dup2(os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 2)
os.execv(sys.argv[2], sys.argv[2:])
"""
MENU = b"F1: Edit Mood Kludges"
SAVED = b"varnoset: cv.cfg saved; the file before it is in backup.cfg\n"
STALLED = (b"varnoset: the terminal took no output for 5 seconds, so its modes were not "
           b"given back (the command reset restores them)\n")


def cpu_seconds(pid):
    """The CPU time a running process has taken so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class StoppedReader(unittest.TestCase):
    def leave_while_stopped(self, seconds):
        """Escape in the main menu with the terminal's reader stopped for
        that long: the exit status, what was written after the Escape,
        the CPU seconds the run took from then on, and its standard error."""
        handle, errors = tempfile.mkstemp(prefix="varnoset-stderr-")
        os.close(handle)
        self.addCleanup(os.remove, errors)
        argv = [sys.executable, "-c", NONBLOCKING, errors, PROGRAM]
        with pty_session.Session(argv, "xterm-256color", contents={"cv.cfg": read(SAMPLE)}) as p:
            p.until(b"press any key")
            p.send(b" ")
            p.until(b"Edit Cv.cfg")
            p.send(b"\r")
            p.until(MENU)
            p.read_until_quiet(300)
            terminal = os.open(os.readlink(f"/proc/{p.pid}/fd/1"), os.O_RDWR | os.O_NOCTTY)
            self.addCleanup(os.close, terminal)
            mark = len(p.output)
            before = cpu_seconds(p.pid)
            termios.tcflow(terminal, termios.TCOOFF)
            p.send(b"\x1b")
            time.sleep(seconds)
            termios.tcflow(terminal, termios.TCOON)
            status = p.wait(limit_s=15)
            cpu = p.rusage.ru_utime + p.rusage.ru_stime - before
            with open(errors, "rb") as f:
                return status, bytes(p.output[mark:]), cpu, f.read()

    def test_a_reader_back_within_the_wait_gets_the_whole_restore(self):
        status, written, cpu, errors = self.leave_while_stopped(3)
        self.assertEqual(status, 0)
        # Every reset, in order, and the normal screen again.
        order = [written.find(part) for part in
                 (b"\x1b[?1000l", b"\x1b[?2004l", b"\x1b[?25h", b"\x1b[?1049l")]
        self.assertNotIn(-1, order, f"a reset is missing from {written!r}")
        self.assertEqual(order, sorted(order))
        # A run that spins on EAGAIN takes about the whole stop in CPU time.
        self.assertLess(cpu, 0.5, "the restore spun while the terminal took nothing")
        self.assertEqual(errors, SAVED)

    def test_a_reader_that_stays_away_gets_nothing_more(self):
        status, written, cpu, errors = self.leave_while_stopped(7)
        self.assertEqual(status, 0)
        self.assertEqual(written, b"", "bytes went out after the resets were dropped")
        self.assertLess(cpu, 0.5, "the restore spun while the terminal took nothing")
        # Said first, each line whole: the modes, then what became of cv.cfg.
        self.assertEqual(errors, STALLED + SAVED)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
