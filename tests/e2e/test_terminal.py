"""The program on a real terminal: start-up refusals, leaving the terminal as
found, resizing, signals, and Escape latency.

    python3 test_terminal.py <varnoset binary> <sample cv.cfg>
"""

import os
import pty
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from screen_cells import check_terminal_given_back, seen_picture  # noqa: E402
from tmux_harness import (  # noqa: E402
    MAIN_MENU, START_WINDOW, Session, press_until, reach_main_menu, reach_start_window)
from tmux_harness import read_bytes as read  # noqa: E402

PROGRAM = None
SAMPLE = None










def cursor_state(s):
    """Where the cursor is, if it is shown (a hidden one may be anywhere)."""
    x, y, shown = s.pane("#{cursor_x},#{cursor_y},#{cursor_flag}").split(",")
    return f"{x},{y}" if shown == "1" else "hidden"



class NotATerminal(unittest.TestCase):
    def run_program(self, stdin, stdout, env):
        with tempfile.TemporaryDirectory() as scratch:
            with open(os.path.join(scratch, "cv.cfg"), "wb") as f:
                f.write(read(SAMPLE))
            result = subprocess.run(
                [PROGRAM], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                env=env, cwd=scratch, timeout=10,
            )
            with open(os.path.join(scratch, "cv.cfg"), "rb") as f:
                unchanged = f.read() == read(SAMPLE)
            return result, sorted(os.listdir(scratch)), unchanged

    def test_refuses_with_one_line(self):
        env = dict(os.environ, TERM="xterm")
        no_term = {k: v for k, v in env.items() if k != "TERM"}
        master, slave = pty.openpty()
        try:
            cases = [
                ("stdin not a terminal", subprocess.DEVNULL, slave, env),
                ("stdout not a terminal", slave, subprocess.PIPE, env),
                ("TERM unset", slave, slave, no_term),
                ("TERM unknown", slave, slave, dict(env, TERM="no-such-terminal-type")),
                ("TERM that cannot address the cursor", slave, slave, dict(env, TERM="dumb")),
            ]
            for name, stdin, stdout, case_env in cases:
                with self.subTest(name):
                    result, files, unchanged = self.run_program(stdin, stdout, case_env)
                    stderr = result.stderr.decode(errors="replace")
                    self.assertEqual(result.returncode, 1, stderr)
                    self.assertEqual(stderr.count("\n"), 1, repr(stderr))
                    self.assertTrue(stderr.startswith("varnoset: "), repr(stderr))
                    self.assertEqual(files, ["cv.cfg"])
                    self.assertTrue(unchanged)
        finally:
            os.close(master)
            os.close(slave)


class InTmux(unittest.TestCase):
    def test_missing_cv_cfg_message_stays_on_top_row(self):
        with Session(PROGRAM) as s:
            reach_start_window(s)
            s.send("Enter")
            s.wait_for_text(re.compile(r"No cv\.cfg found.*Press a key"))
            s.send("x")
            self.assertEqual(s.wait_for_exit(), 0)
            lines = s.capture()
            self.assertRegex(lines[0], r"No cv\.cfg found.*Press a key")
            # Below it, once the terminal is given back, where it looked.
            self.assertEqual(lines[1].rstrip(), "varnoset: no cv.cfg in " + os.path.realpath(s.dir))
            self.assertEqual([l for l in lines[2:] if l.strip()], [], "only the message")
            self.assertEqual(s.files(), [])
            check_terminal_given_back(self, s)

    def test_round_trip_leaves_files_equal_and_screen_cleared(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            reach_main_menu(s)
            self.assertIn(MAIN_MENU, s.row(13))
            started = time.monotonic()
            s.send("Escape")
            status = s.wait_for_exit()
            elapsed = time.monotonic() - started
            print(f"\nEscape at the main menu to exit: {elapsed * 1000:.0f} ms", file=sys.stderr)
            self.assertEqual(status, 0)
            self.assertLess(elapsed, 1.0)
            self.assertEqual(s.read("cv.cfg"), sample)
            self.assertEqual(s.read("backup.cfg"), sample)
            self.assertNotIn("new.cfg", s.files())
            # Cleared, then the one line printed after the terminal was given back.
            self.assertEqual(s.screen().strip(),
                             "varnoset: cv.cfg saved; the file before it is in backup.cfg")
            self.assertEqual(s.pane("#{cursor_x},#{cursor_y}"), "0,1")
            check_terminal_given_back(self, s)

    def test_resize_shows_message_and_restores_picture(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            reach_main_menu(s)
            picture = seen_picture(s)
            cursor = cursor_state(s)
            for width, height in [(60, 20), (1, 1), (79, 25), (80, 24), (120, 40)]:
                with self.subTest(f"{width}x{height}"):
                    s.resize(width, height)
                    if width < 80 or height < 24:
                        expected = (
                            f"Varnoset needs a terminal of at least 80x24; this one is "
                            f"{width}x{height}. Please enlarge it. Until then keys do nothing; "
                            "Ctrl-C ends the run without saving."
                        )
                        if width * height >= len(expected) * 2:
                            s.wait_for(
                                lambda screen: expected in " ".join(screen.split()),
                                5, "the too-small message",
                            )
                    else:
                        # Larger: the picture at the top left, the rest blank;
                        # one row short, the menu's rows 1-24.
                        s.wait_for(
                            lambda _: seen_picture(s, min(height, 25)) == picture[:height],
                            5, "the picture at top left",
                        )
                        self.assertEqual([l for l in s.capture()[25:] if l.strip()], [])
                    s.resize(80, 25)
                    s.wait_for(
                        lambda _: seen_picture(s) == picture, 5, "the picture restored"
                    )
                    self.assertEqual(cursor_state(s), cursor)
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            self.assertEqual(s.read("cv.cfg"), sample)

    def test_fatal_signals_restore_terminal_and_touch_nothing(self):
        sample = read(SAMPLE)
        cases = [
            ("SIGTERM", lambda s: s.kill(signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", lambda s: s.kill(signal.SIGHUP), 128 + signal.SIGHUP),
            ("Ctrl-C", lambda s: s.send("C-c"), 128 + signal.SIGINT),
        ]
        for name, deliver, expected_status in cases:
            with self.subTest(name), Session(PROGRAM, files={"cv.cfg": sample}) as s:
                reach_main_menu(s)
                deliver(s)
                self.assertEqual(s.wait_for_exit(), expected_status)
                self.assertEqual(s.read("cv.cfg"), sample)
                self.assertNotIn("new.cfg", s.files())
                self.assertNotIn(MAIN_MENU, s.screen(), "the program's screen is gone")
                check_terminal_given_back(self, s)

    def test_ctrl_z_gives_terminal_back_and_resumes(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}, job_control=True) as s:
            reach_main_menu(s)
            picture = seen_picture(s)
            cursor = cursor_state(s)
            s.send("C-z")
            modes = s.wait_for_stopped()
            check_terminal_given_back(self, s, modes)
            s.resume()
            s.wait_for(lambda _: seen_picture(s) == picture, 5, "the picture redrawn")
            self.assertEqual(s.pane("#{alternate_on}"), "1")
            self.assertEqual(cursor_state(s), cursor)
            self.assertEqual(s.pane("#{mouse_standard_flag}#{mouse_sgr_flag}"), "11",
                             "mouse reports on again")
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            self.assertEqual(s.read("cv.cfg"), sample)
            check_terminal_given_back(self, s)

    def test_other_terminal_types(self):
        # The same screen whatever TERM says: box glyphs from the locale, not
        # from each terminal's line-drawing set; keys in that family's form.
        sample = read(SAMPLE)
        reference = None
        for term in ["tmux-256color", "xterm-256color", "xterm", "screen", "linux", "rxvt"]:
            with self.subTest(term), Session(PROGRAM, files={"cv.cfg": sample}, term=term) as s:
                screen = reach_main_menu(s)
                if reference is None:
                    reference = screen
                self.assertEqual(screen, reference)
                s.send("Escape")
                self.assertEqual(s.wait_for_exit(), 0)
                self.assertEqual(s.read("cv.cfg"), sample)
                check_terminal_given_back(self, s)

    def test_function_keys_of_each_family_and_alt_digits(self):
        # F1 opens the first editor from the main menu; Escape comes back.
        sample = read(SAMPLE)
        sequences = {
            "tmux F1": None,
            "xterm SS3": b"\x1bOP",
            "rxvt": b"\x1b[11~",
            "Linux console": b"\x1b[[A",
            "Alt+1": b"\x1b1",
        }
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            menu = reach_main_menu(s)
            for name, data in sequences.items():
                with self.subTest(name):
                    if data is None:
                        s.send("F1")
                    else:
                        s.send_bytes(data)
                    s.wait_for(lambda screen: screen != menu, 5, f"{name} to open F1")
                    s.wait_for_stable(quiet=0.2)
                    s.send("Escape")
                    s.wait_for(lambda screen: screen == menu, 5, "the main menu again")
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
