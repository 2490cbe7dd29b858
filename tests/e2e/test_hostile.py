"""Hostile files on a real terminal: a cv.cfg that is no text file, and a save
that cannot be written. Each is said on the top row, which stays there after
the program has ended with status 1, and cv.cfg is kept as it was.

    python3 test_hostile.py <varnoset binary> <sample cv.cfg>
"""

import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_harness import (  # noqa: E402
    MAIN_MENU, START_WINDOW, Session, press_until, reach_main_menu, reach_start_window)
from tmux_harness import read_bytes as read  # noqa: E402

PROGRAM = None
SAMPLE = None

NOT_SAVED = "Not saved, cv.cfg kept: "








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

    def save_refused(self, s, culprit):
        """Leaves the menu after adding a user; the save must say it failed."""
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
        self.assertTrue(s.row(1).startswith(NOT_SAVED + culprit), s.row(1))

    def test_new_cfg_that_is_a_directory_is_reported(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            os.mkdir(s.path("new.cfg"))
            self.save_refused(s, "new.cfg")
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.files(), ["cv.cfg", "new.cfg"])
            self.assertEqual(os.listdir(s.path("new.cfg")), [])

    @unittest.skipIf(os.geteuid() == 0, "root writes into read-only directories; the unprivileged test runs this as nobody")
    def test_read_only_directory_is_reported(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            os.chmod(s.dir, 0o555)
            try:
                self.save_refused(s, "new.cfg")
            finally:
                os.chmod(s.dir, 0o755)
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.files(), ["cv.cfg"])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
