"""The save on a machine other users share, with the real program run as
the user nobody in a directory and on a cv.cfg of root's: a save that cannot
be made says why, keeps the edits in new.cfg and leaves nothing that blocks
the next one; a file the owner protected is not replaced.

    python3 test_shared_directory.py <varnoset binary> <sample cv.cfg>
"""

import os
import re
import pwd
import shutil
import sys
import tempfile
import unittest

from tmux_harness import MAIN_MENU, Session, reach_main_menu  # noqa: E402
from tmux_harness import read_bytes as read  # noqa: E402
from screen_cells import check_terminal_given_back  # noqa: E402

PROGRAM = None
SAMPLE = None

EDITS_KEPT = ", not saved: your edits are in "


@unittest.skipIf(os.geteuid() != 0, "making another user's file and running as nobody "
                 "needs CAP_CHOWN and CAP_SETUID")
class SharedDirectory(unittest.TestCase):
    def setUp(self):
        setpriv = shutil.which("setpriv")
        self.assertTrue(setpriv, "setpriv is not installed (Debian: util-linux)")
        nobody = pwd.getpwnam("nobody")
        # nobody must reach the program: a copy outside the build tree.
        bin_dir = tempfile.mkdtemp(prefix="varnoset-shared-bin-")
        self.addCleanup(shutil.rmtree, bin_dir, True)
        os.chmod(bin_dir, 0o755)
        program = os.path.join(bin_dir, "varnoset")
        shutil.copy2(PROGRAM, program)
        self.as_nobody = (setpriv, [f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                                    "--clear-groups", "--", program])

    def leave_menu(self, s, directory_mode, file_mode):
        os.chmod(s.dir, directory_mode)
        os.chmod(s.path("cv.cfg"), file_mode)
        reach_main_menu(s)
        s.send("Escape")

    def test_another_users_file_in_a_sticky_directory(self):
        sample = read(SAMPLE)
        cases = (
            # Open to all, but the sticky bit keeps it from being renamed over.
            (0o666, "cv.cfg (Operation not permitted)" + EDITS_KEPT),
            (0o644, "cv.cfg is read-only" + EDITS_KEPT),
        )
        program, args = self.as_nobody
        # Two runs one after the other in the same directory: what the first
        # leaves must not block the second, nor be removed by it.
        twice = ["-c", '"$@"; "$@"', "sh", program] + args
        for file_mode, alert in cases:
            with self.subTest(oct(file_mode)), Session("/bin/sh", args=twice,
                                                       files={"cv.cfg": sample}) as s:
                kept = []
                for run in (1, 2):
                    kept.append("new.cfg" if run == 1 else "new1.cfg")
                    said = alert + kept[-1]
                    self.leave_menu(s, 0o1777, file_mode)
                    s.wait_for_text("not saved")
                    self.assertTrue(s.row(1).startswith(said), (run, s.row(1)))
                    s.send("x")
                    if run == 1:  # the second run has drawn its splash over it
                        s.wait_for(lambda screen: "not saved" not in screen, what="second run")
                    self.assertEqual(s.files(), ["cv.cfg"] + kept, run)
                    self.assertEqual(s.read("cv.cfg"), sample, run)
                    self.assertEqual(os.stat(s.path("cv.cfg")).st_uid, 0, run)
                    self.assertNotEqual(s.read(kept[-1]), b"", run)
                self.assertEqual(s.wait_for_exit(), 1)
                # Each run's alert stays in the terminal, followed by its line
                # on standard error that names where the edits are.
                shown = "".join(row.ljust(80) for row in s.capture())
                for name in kept:
                    self.assertIn(alert + name, shown)
                    self.assertRegex(shown, re.escape("varnoset: " + alert + name) +
                                     r" \(/[^)]*/" + re.escape(name) + r"\)")
                check_terminal_given_back(self, s)

    def test_another_users_file_open_to_all_in_an_open_directory_is_saved(self):
        sample = read(SAMPLE)
        program, args = self.as_nobody
        with Session(program, args=args, files={"cv.cfg": sample}) as s:
            self.leave_menu(s, 0o777, 0o666)
            # The rename cannot keep the owner: that is said.
            s.wait_for_text("cv.cfg saved")
            s.send("x")
            self.assertEqual(s.wait_for_exit(), 1)
            self.assertEqual(s.row(1), "cv.cfg saved, but cv.cfg was another user's and is now yours")
            self.assertEqual(s.files(), ["backup.cfg", "cv.cfg"])
            self.assertEqual(s.read("backup.cfg"), sample)
            backup = os.stat(s.path("backup.cfg"))
            self.assertNotEqual(backup.st_uid, 0, "backup.cfg is a copy, not root's file")
            self.assertEqual(backup.st_nlink, 1)

    def test_another_users_plants_are_left_and_named(self):
        # In a directory open to all, new.cfg and backup.tmp of another
        # user's (uid 4242 here) are not this user's to remove or replace.
        sample = read(SAMPLE)
        program, args = self.as_nobody
        for name in ("new.cfg", "backup.tmp"):
            with self.subTest(name), Session(program, args=args,
                                             files={"cv.cfg": sample, name: b"theirs\r\n"}) as s:
                os.chown(s.path(name), 4242, 4242)
                planted = os.lstat(s.path(name))
                self.leave_menu(s, 0o777, 0o666)
                s.wait_for_text("Not saved")
                s.send("x")
                self.assertEqual(s.wait_for_exit(), 1)
                # new.cfg is whole by the time backup.tmp is come to: it stays.
                kept = ["new.cfg"] if name == "backup.tmp" else []
                self.assertEqual(s.row(1), f"Not saved, cv.cfg kept: {name} (File exists)"
                                 + ("; your edits are in new.cfg" if kept else ""))
                self.assertEqual(s.files(), sorted(["cv.cfg", name] + kept))
                self.assertEqual(s.read("cv.cfg"), sample)
                self.assertEqual(s.read(name), b"theirs\r\n")
                self.assertEqual(os.lstat(s.path(name)).st_ino, planted.st_ino)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
