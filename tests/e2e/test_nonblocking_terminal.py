"""A terminal left non-blocking by another program on it: a write that meets
EAGAIN is tried again once the terminal takes more, so the terminal is given
back whole. A seam (tests/seams/write_seam.cpp, loaded with LD_PRELOAD) makes
the first write that turns mouse reporting off fail so, and says whether
that text was written in the end.

    python3 test_nonblocking_terminal.py <varnoset binary> <sample cv.cfg>
"""

import os
import shutil
import sys
import tempfile
import unittest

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


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
