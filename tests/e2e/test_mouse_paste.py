"""Clicks, the wheel and pastes through tmux's own mouse handling and paste
buffer: a click does what the key for its place does, a paste types into a
field only, and VARNOSET_MOUSE=0 leaves the mouse to the terminal.

    python3 test_mouse_paste.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from screen_cells import mood_bar_on as bar_on  # noqa: E402
from tmux_harness import (  # noqa: E402
    MAIN_MENU, START_WINDOW, Client, Session, quit_from_editor, read_bytes, reach_main_menu,
    reach_start_window)

PROGRAM = None
SAMPLE = None

MOODS = "| Moods -- Varnoset  |"


class MousePaste(unittest.TestCase):
    def session(self, **options):
        s = Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}, mouse=True, **options)
        self.addCleanup(s.close)
        client = Client(s)
        self.addCleanup(client.close)
        return s, client

    def test_click_menu_line_row_and_bar_then_paste_into_the_field(self):
        s, client = self.session()
        reach_main_menu(s)
        self.assertEqual(s.pane("#{mouse_standard_flag}#{mouse_sgr_flag}"), "11")
        client.click(8, 13)  # "F1: Edit Mood Kludges"
        s.wait_for_text(MOODS)
        client.click(30, 5)  # the third mood, "Drinking coffee"
        s.wait_for(lambda _: bar_on(s, 5) and not bar_on(s, 3), 5, "the bar on row 5")
        client.wheel(down=True)
        s.wait_for(lambda _: bar_on(s, 6), 5, "the wheel moving the bar down")
        client.wheel(down=False)
        s.wait_for(lambda _: bar_on(s, 5), 5, "the wheel moving the bar back up")
        client.click(30, 5)  # on the bar: Enter, the field opens
        s.wait_for(lambda _: s.pane("#{cursor_flag}") == "1", 5, "the field's cursor")
        s.paste(" tea\x1b\r\n\x1b[B\x1b[201~!")
        s.wait_for_text("Drinking coffee tea!")
        s.send("Enter")
        s.wait_for(lambda _: s.pane("#{cursor_flag}") == "0", 5, "the field closed")
        self.assertEqual(quit_from_editor(s), 0)
        expected = read_bytes(SAMPLE).replace(b"Mood Happy as a clam\r\n", b"Mood I Love VNS 1.01\r\n")
        expected = expected.replace(b"Mood Drinking coffee\r\n",
                                    b"Mood Drinking coffee tea!\r\n")
        self.assertEqual(s.read("cv.cfg"), expected)

    def test_paste_in_the_menu_presses_nothing(self):
        s, client = self.session()
        menu = reach_main_menu(s)
        s.paste("\x1b\x1b[11~\x1bOP\r1")
        time.sleep(0.5)
        self.assertEqual(s.wait_for_stable(), menu)
        self.assertFalse(s.exited())
        s.send("Escape")
        self.assertEqual(s.wait_for_exit(), 0)

    def test_click_on_a_button_chooses_it(self):
        s, client = self.session()
        reach_start_window(s)
        client.click(50, 12)  # "1st Time Install"
        s.wait_for(lambda screen: START_WINDOW not in screen, 5, "the wizard")
        s.wait_for(lambda _: s.pane("#{cursor_flag}") == "1", 5, "the wizard's first field")

    def test_mouse_off_leaves_clicks_to_the_terminal(self):
        s, client = self.session(env={"VARNOSET_MOUSE": "0"})
        menu = reach_main_menu(s)
        self.assertEqual(s.pane("#{mouse_standard_flag}#{mouse_sgr_flag}"), "00")
        client.click(8, 13)
        time.sleep(0.5)
        self.assertEqual(s.wait_for_stable(), menu)
        s.send("F1")
        s.wait_for_text(MOODS)
        self.assertEqual(quit_from_editor(s), 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
