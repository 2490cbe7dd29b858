"""The mood, origin and shift-key editors on a real terminal: one edit in
each reaches cv.cfg, byte for byte, when the main menu is left.

    python3 test_slot_lists.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import unittest

from screen_cells import mood_bar_on as bar_on  # noqa: E402
from tmux_harness import MAIN_MENU, Session, quit_from_editor, reach_main_menu, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

FORCED_MOOD = (b"Mood Happy as a clam\r\n", b"Mood I Love VNS 1.01\r\n")

# key, caption, first row's text, keys of the edit, then what changes in
# the file besides the forced first mood.
EDITS = [
    ("F1", "| Moods -- Varnoset  |", "I Love VNS 1.01",
     ["Down", "Down", "Enter"] + ["BSpace"] * 15 + ["Coffee time", "Enter"],
     [(b"Mood Drinking coffee\r\n", b"Mood Coffee time\r\n")]),
    ("F2", "| Origins -- Varnoset  |", "Point of view (2:280/1208.99)",
     ["PgDn", "Enter"] + ["BSpace"] * 14 + ["echo mail", "Enter"],
     [(b"Origin Fidonet: the original social network\r\n",
       b"Origin Fidonet: the original echo mail\r\n")]),
    ("F3", "| Shift Keys -- Varnoset  |", "ShiftF1  Hello there,",
     ["Enter"] + ["BSpace"] * 6 + ["friend,", "Enter"],
     [(b"ShiftF1  Hello there,\r\n", b"ShiftF1  Hello friend,\r\n")]),
]




class SlotLists(unittest.TestCase):
    def test_one_edit_in_each_editor_reaches_the_file(self):
        for key, caption, first_row, edit, changes in EDITS:
            with self.subTest(key), Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
                menu = reach_main_menu(s)
                s.send(key)
                screen = s.wait_for_text(caption)
                self.assertIn(first_row, screen)
                s.send(*edit)
                s.send("Escape")
                s.wait_for(lambda shown: shown == menu, 5, "the main menu again")
                s.send("Escape")
                self.assertEqual(s.wait_for_exit(), 0)
                expected = read_bytes(SAMPLE)
                for old, new in ([FORCED_MOOD] if key == "F1" else []) + changes:
                    self.assertIn(old, expected)
                    expected = expected.replace(old, new, 1)
                self.assertEqual(s.read("cv.cfg"), expected)
                self.assertEqual(s.read("backup.cfg"), read_bytes(SAMPLE))

    def test_bar_pages_to_the_last_row_and_back(self):
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
            reach_main_menu(s)
            s.send("F1")
            s.wait_for_text("| Moods -- Varnoset  |")
            s.send("PgDn")
            # The bar's colours do not show in a plain capture: look at the
            # last row's cells with their attributes.
            s.wait_for(lambda _: bar_on(s, 22), 5, "the bar on row 22")
            self.assertFalse(bar_on(s, 3))
            s.send("PgUp")
            s.wait_for(lambda _: bar_on(s, 3), 5, "the bar on row 3")
            self.assertEqual(quit_from_editor(s), 0)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
