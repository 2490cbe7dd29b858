"""Hostile files on a real terminal: a cv.cfg that is no text file or no
regular file, a save that cannot be written, memory running out. Each is said
on the top row (or on stderr), which stays there after the program has ended
with status 1 and the terminal is given back, and cv.cfg is kept as it was.

    python3 test_hostile.py <varnoset binary> <sample cv.cfg>
"""

import os
import random
import re
import sys
import time
import unittest

from tmux_harness import (  # noqa: E402
    MAIN_MENU, START_WINDOW, Session, press_until, reach_main_menu, reach_start_window)
from tmux_harness import read_bytes as read  # noqa: E402
from screen_cells import check_terminal_given_back  # noqa: E402

PROGRAM = None
SAMPLE = None

NOT_SAVED = "Not saved, cv.cfg kept: "
NOT_REGULAR = "cv.cfg is not a regular file..Press a key"


def limited(limit):
    """A shell that sets a resource limit and runs the program under it."""
    return "/bin/sh", ["-c", limit + ' && exec "$0"', PROGRAM]


class HostileFiles(unittest.TestCase):
    def test_binary_cv_cfg_is_refused_and_kept(self):
        rng = random.Random(7)
        binary = bytes(rng.randrange(256) for _ in range(2048)).replace(b"\x1a", b"")
        binary = b"Swap Yes\r\n\x00" + binary
        with Session(PROGRAM, files={"cv.cfg": binary}) as s:
            reach_start_window(s)
            s.send("Enter")
            s.wait_for_text("cv.cfg is not a text file")
            s.send("x")
            self.assertEqual(s.wait_for_exit(), 1)
            self.assertTrue(s.row(1).startswith("cv.cfg is not a text file"), s.row(1))
            self.assertEqual(s.files(), ["cv.cfg"])
            self.assertEqual(s.read("cv.cfg"), binary)

    def test_fifo_or_device_as_cv_cfg_is_refused_at_once(self):
        for name, make in (
            ("FIFO", lambda path: os.mkfifo(path)),
            ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
        ):
            with self.subTest(name), Session(PROGRAM) as s:
                reach_start_window(s)
                make(s.path("cv.cfg"))
                s.send("Enter")
                s.wait_for_text(NOT_REGULAR)
                s.send("x")
                self.assertEqual(s.wait_for_exit(), 1)
                self.assertEqual(s.row(1), NOT_REGULAR)
                self.assertEqual(s.files(), ["cv.cfg"])
                check_terminal_given_back(self, s)

    def test_file_size_limit_fails_the_save_without_killing_it(self):
        sample = read(SAMPLE)
        shell, args = limited("ulimit -f 1")  # 512 bytes: less than the sample
        with Session(shell, args=args, files={"cv.cfg": sample}) as s:
            reach_main_menu(s)
            s.send("Escape")
            s.wait_for_text(NOT_SAVED)
            s.send("x")
            self.assertEqual(s.wait_for_exit(), 1)
            self.assertEqual(s.row(1), NOT_SAVED + "new.cfg (File too large)")
            self.assertEqual(s.files(), ["cv.cfg"])
            self.assertEqual(s.read("cv.cfg"), sample)
            check_terminal_given_back(self, s)

    def skip_under_sanitizer(self):
        if b"__asan_init" in read(PROGRAM):
            self.skipTest("AddressSanitizer's allocator ends the program itself when memory "
                          "runs out (its operator new never throws), and a memory limit keeps "
                          "it from starting")

    def test_start_up_under_every_small_memory_limit_ends_cleanly(self):
        """From the first static initialiser to the start window, running out
        ends the run with one line and status 1 (or the loader's 127 before
        any of the program runs), never by a signal, and touches no file."""
        self.skip_under_sanitizer()
        sample = read(SAMPLE)
        outcomes = {}
        # Up from below the loader's need until well past the first whole
        # start: how far that is depends on the build (a debug build needs
        # more), and a start that falls back to the C locale, whose file it
        # could not map, can come below a range that still runs out.
        first_start = None
        for limit in range(2800, 16000, 40):
            if first_start is not None and limit > first_start + 1200:
                break
            shell, args = limited(f"ulimit -v {limit}")
            with self.subTest(limit=limit), Session(shell, args=args,
                                                     files={"cv.cfg": sample}) as s:
                # Passes the splash with a key until the start window shows
                # or the run has ended; the deadline only guards a hang.
                deadline = time.monotonic() + 20
                while not s.exited() and START_WINDOW not in s.screen():
                    self.assertLess(time.monotonic(), deadline, s.screen())
                    s.wait_for_stable(quiet=0.2)
                    if not s.exited() and START_WINDOW not in s.screen():
                        s.send(" ")
                if not s.exited():
                    outcomes[limit] = "started"
                    if first_start is None:
                        first_start = limit
                    continue
                status = s.wait_for_exit()
                outcomes[limit] = status
                self.assertIn(status, (1, 127), s.screen())
                self.assertEqual(s.files(), ["cv.cfg"])
                self.assertEqual(s.read("cv.cfg"), sample)
                # The terminal's answer to the start's query may come after
                # the end and be echoed: it is no line of the program's.
                shown = re.sub(r"\^\[\[\?[0-9;]*c", "", s.screen())
                lines = [line for line in shown.splitlines() if line.strip()]
                if status == 1:
                    self.assertEqual(lines, ["varnoset: out of memory"])
        # The range must reach from the loader's failure to a whole start.
        self.assertIn(127, outcomes.values())
        self.assertIn(1, outcomes.values())
        self.assertIn("started", outcomes.values())

    def test_memory_running_out_gives_the_terminal_back(self):
        self.skip_under_sanitizer()
        # The largest file the table holds, under a limit a little above
        # what the program uses at the start window: the load runs out.
        widest = (b"x" * 148 + b"\r\n") * 32766
        with Session(PROGRAM, files={"cv.cfg": read(SAMPLE)}) as probe:
            reach_start_window(probe)
            with open(f"/proc/{probe.pid}/status") as f:
                peak = next(int(l.split()[1]) for l in f if l.startswith("VmPeak:"))
        shell, args = limited(f"ulimit -v {peak + 3000}")
        with Session(shell, args=args, files={"cv.cfg": widest}) as s:
            reach_start_window(s)
            s.send("Enter")
            self.assertEqual(s.wait_for_exit(), 1)
            self.assertEqual(s.row(1), "varnoset: out of memory")
            self.assertEqual(s.files(), ["cv.cfg"])
            self.assertEqual(s.read("cv.cfg"), widest)
            check_terminal_given_back(self, s)

    def save_refused(self, s, culprit):
        """Leaves the menu after adding a user; the save must say it failed,
        and only that stays on the top row (not the menu's logo behind it)."""
        reach_main_menu(s)
        s.send("F4")
        s.wait_for_text("Add User")
        s.send("Enter")
        s.wait_for_text("User Editor -- Varnoset")
        s.send("Escape")
        s.wait_for_text(MAIN_MENU)
        s.send("Escape")
        s.wait_for_text(NOT_SAVED)
        self.assertIn(culprit, s.row(1))
        s.send("x")
        self.assertEqual(s.wait_for_exit(), 1)
        self.assertEqual(s.row(1), NOT_SAVED + culprit)
        check_terminal_given_back(self, s)

    def test_new_cfg_that_is_a_directory_is_reported(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            os.mkdir(s.path("new.cfg"))
            self.save_refused(s, "new.cfg is a directory")
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.files(), ["cv.cfg", "new.cfg"])
            self.assertEqual(os.listdir(s.path("new.cfg")), [])

    @unittest.skipIf(os.geteuid() == 0, "root writes into read-only directories; the unprivileged test runs this as nobody")
    def test_read_only_directory_is_reported(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            os.chmod(s.dir, 0o555)
            try:
                self.save_refused(s, "new.cfg (Permission denied)")
            finally:
                os.chmod(s.dir, 0o755)
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.files(), ["cv.cfg"])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
