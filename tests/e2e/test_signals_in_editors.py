"""Signals while an editor is open and a field is being typed in: Ctrl-Z gives
the terminal back and fg brings the same picture back with nothing lost; a
hang-up ends the run with the terminal restored and the files untouched.

    python3 test_signals_in_editors.py <varnoset binary> <sample cv.cfg>
"""

import os
import signal
import sys
import time
import unittest

from screen_cells import (  # noqa: E402
    MAIN_MENU,
    check_terminal_given_back,
    cursor,
    reach_main_menu,
    reach_start_window,
    seen_picture,
)
from tmux_harness import Session, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

MOODS = "| Moods -- Varnoset  |"



def typing_a_mood(s, text):
    """The mood editor open, the first slot emptied and text typed into it."""
    reach_main_menu(s)
    s.send("F1")
    s.wait_for_text(MOODS)
    s.send("Enter", *["BSpace"] * 15, text)
    return s.wait_for(
        lambda screen: f"{text}▒" in screen and cursor(s) is not None, 5, "the typed text"
    )


def gone(pid):
    """True once the process has ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:  # gone between the look-up and the read, or before it
        return True


class SignalsInEditors(unittest.TestCase):
    def suspend_and_resume(self, s):
        """Ctrl-Z, the terminal checked while stopped, then fg: the picture
        and cursor exactly as before."""
        s.wait_for_stable(quiet=0.2)
        before, before_cursor = seen_picture(s), cursor(s)
        self.assertIsNotNone(before_cursor, "the field's cursor shows")
        s.send("C-z")
        modes = s.wait_for_stopped()
        check_terminal_given_back(self, s, modes)
        self.assertNotIn(MOODS, s.screen(), "the program's screen is gone")
        s.resume()
        s.wait_for(
            lambda _: seen_picture(s) == before and cursor(s) == before_cursor,
            5, "the picture and cursor back as they were",
        )
        self.assertEqual(s.pane("#{alternate_on}"), "1")

    def test_ctrl_z_and_fg_while_typing_in_a_field(self):
        sample = read_bytes(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}, job_control=True) as s:
            typing_a_mood(s, "Tea")
            self.suspend_and_resume(s)
            # The field goes on where it was.
            s.send(" time", "Enter", "Escape")
            s.wait_for_text(MAIN_MENU)
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            saved = s.read("cv.cfg")
            self.assertEqual(saved, sample.replace(b"Mood Happy as a clam\r\n",
                                                   b"Mood Tea time\r\n", 1))
            check_terminal_given_back(self, s)

    def test_ctrl_z_and_fg_in_the_wizard_at_80x24(self):
        # The view that leaves out row 1 comes back after fg as well.
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}, job_control=True,
                     height=24) as s:
            reach_start_window(s)
            s.send("Right", "Enter", "Piet")
            s.wait_for(lambda screen: "Piet▒" in screen and cursor(s) is not None, 5, "the name")
            self.assertIn("Please type in your name here", s.row(24))
            self.suspend_and_resume(s)
            self.assertIn("Please type in your name here", s.row(24))

    def test_hang_up_while_typing_restores_and_touches_nothing(self):
        sample = read_bytes(SAMPLE)
        cases = [
            ("SIGHUP", signal.SIGHUP),
            ("SIGTERM", signal.SIGTERM),
        ]
        for name, sig in cases:
            with self.subTest(name), Session(PROGRAM, files={"cv.cfg": sample}) as s:
                typing_a_mood(s, "Tea")
                s.kill(sig)
                self.assertEqual(s.wait_for_exit(), 128 + sig)
                self.assertEqual(s.files(), ["cv.cfg"], "no new.cfg, no backup.cfg")
                self.assertEqual(s.read("cv.cfg"), sample)
                self.assertNotIn(MOODS, s.screen(), "the program's screen is gone")
                check_terminal_given_back(self, s)

    def test_terminal_closed_while_typing_ends_the_run(self):
        # The terminal itself goes away: the program must end, not spin.
        sample = read_bytes(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            typing_a_mood(s, "Tea")
            s.tmux("kill-server", check=False)
            deadline = time.monotonic() + 10
            while not gone(s.pid):
                self.assertLess(time.monotonic(), deadline, "the program still runs")
                time.sleep(0.02)
            self.assertEqual(s.files(), ["cv.cfg"], "no new.cfg, no backup.cfg")
            self.assertEqual(s.read("cv.cfg"), sample)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
