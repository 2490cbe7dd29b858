"""The Windows build's save refused under wine, in tmux at 80x25: cv.cfg
read-only, and cv.cfg held open by another program (hold_open.exe). Either
way the alert says why, cv.cfg stays as it was and the edits are in new.cfg.

    python3 test_wine_save_refusals.py <varnoset.exe> <hold_open.exe> <sample cv.cfg> <wine prefix>
"""

import os
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_wine_console as console  # noqa: E402
from test_wine_console import keys, to_menu, wine_session  # noqa: E402
from tmux_harness import read_bytes, require_tool  # noqa: E402

HOLDER = None


def edit_and_leave(s, before_save=lambda: None):
    """Types into the second mood and leaves the menu: the save is tried."""
    to_menu(s)
    keys(s, "F1")
    s.wait_for_text("Moods -- Varnoset")
    keys(s, "Down", "Enter", "!", "Enter")
    s.wait_for_text("Tired but content!")
    keys(s, "Escape")
    s.wait_for_text("F1: Edit Mood Kludges")
    before_save()
    keys(s, "Escape")


def edited(sample):
    want = sample.replace(b"Mood Happy as a clam\r\n", b"Mood I Love VNS 1.01\r\n")
    return want.replace(b"Mood Tired but content\r\n", b"Mood Tired but content!\r\n")


class WineSaveRefusals(unittest.TestCase):
    def refused(self, s, alert):
        s.wait_for_text(alert)
        keys(s, "x")
        self.assertEqual(s.wait_for_exit(20), 1)
        self.assertIn(alert, s.row(1))

    def test_a_read_only_cv_cfg_is_not_replaced(self):
        sample = read_bytes(console.SAMPLE)
        with wine_session({"cv.cfg": sample}) as s:
            os.chmod(s.path("cv.cfg"), 0o444)
            edit_and_leave(s)
            self.refused(s, "cv.cfg is read-only, not saved: your edits are in new.cfg")
            self.assertEqual(stat.S_IMODE(os.stat(s.path("cv.cfg")).st_mode), 0o444)
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.read("new.cfg"), edited(sample))
            self.assertEqual(s.files(), ["cv.cfg", "new.cfg"])

    def test_a_cv_cfg_another_program_holds_is_in_use(self):
        sample = read_bytes(console.SAMPLE)
        with wine_session({"cv.cfg": sample}) as s:
            holders = []

            def hold():
                # Once loaded: the holder shares nothing, not even reading.
                holders.append(subprocess.Popen(
                    ["wine", HOLDER, "cv.cfg"], cwd=s.dir,
                    env=dict(os.environ, **console.wine_env()),
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE))
                self.assertEqual(holders[0].stdout.readline().strip(), b"held")

            try:
                edit_and_leave(s, hold)
                self.refused(s, "cv.cfg is in use by another program, not saved: "
                                "your edits are in new.cfg")
            finally:
                for holder in holders:
                    holder.stdin.close()
                    holder.stdout.close()
                    holder.wait(20)
            self.assertEqual(holders[0].returncode, 0)
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.read("new.cfg"), edited(sample))
            self.assertEqual(s.files(), ["cv.cfg", "new.cfg"])

if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    console.PROGRAM, HOLDER, console.SAMPLE, console.PREFIX = (
        os.path.abspath(a) for a in sys.argv[1:5])
    sys.argv[1:] = []
    require_tool("tmux", "tmux")
    require_tool("wine", "wine wine64")
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                          "wine_run.sh")
    subprocess.run(["sh", runner, console.PREFIX, console.PROGRAM, "--version"], check=True,
                   stdout=subprocess.DEVNULL)
    unittest.main()
