"""The program on an 80x24 terminal, one row short of its screen: every
screen shows the 24 rows that hold what the user works on, cell for cell as
the 80x25 picture has them; smaller terminals get the too-small message, and
resizing always brings back the right picture.

Each run here goes key for key in two terminals at once, 80x25 and 80x24,
and the shorter one must show rows 1-24 or 2-25 of the taller one exactly.

    python3 test_small_terminal.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from screen_cells import (  # noqa: E402
    MAIN_MENU,
    Cell,
    cell,
    cells,
    cursor,
    dos_background,
    reach_start_window,
)
from tmux_harness import Session, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

BLANK = Cell(" ", None, None, False, False)
TOP_ROWS, BOTTOM_ROWS = 0, 1  # screen rows left out above the view



def too_small(width, height):
    return (f"Varnoset needs a terminal of at least 80x24; this one is {width}x{height}. "
            "Please enlarge it. Until then keys do nothing; Ctrl-C ends the run without saving.")


def picture(s, rows=None):
    """The pane's cells, each row padded to 80 columns with blanks."""
    parsed = cells(s)
    parsed += [[]] * max(0, (rows or 0) - len(parsed))
    return [(row + [BLANK] * 80)[:80] for row in parsed[:rows]]


def view_of(full_picture, full_cursor, top):
    """What 24 rows starting below top rows of the 80x25 picture show."""
    shown = full_picture[top:top + 24]
    if full_cursor is not None:
        x, y = full_cursor
        full_cursor = (x, y - top) if top < y <= top + 24 else "out of view"
    return shown, full_cursor


class Twin:
    """One run at 80x25 and at 80x24, the same keys sent to both."""

    def __init__(self, files):
        self.full = Session(PROGRAM, files=files)
        try:
            self.short = Session(PROGRAM, files=files, height=24)
        except BaseException:
            self.full.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.full.close()
        self.short.close()
        return False

    def send(self, *keys):
        for key in keys:
            self.full.send(key)
            self.short.send(key)

    def check(self, test, marker, top, lit=None, timeout=10):
        """Waits until marker is on the 80x24 screen and that screen is the
        80x25 one's rows from top + 1, the cursor included (a cursor shown
        at 80x25 must be in view). lit: (x, y) of a screen cell that must
        stand on the light-grey bar."""
        deadline = time.monotonic() + timeout
        while True:
            full, short = picture(self.full, 25), picture(self.short, 24)
            expected, expected_cursor = view_of(full, cursor(self.full), top)
            short_cursor = cursor(self.short)
            good = (
                marker in self.short.screen()
                and short == expected
                and short_cursor == expected_cursor
                and (lit is None or dos_background(cell(full, *lit)) == 7)
            )
            if good:
                return
            if time.monotonic() > deadline:
                test.fail(
                    f"80x24 view of rows {top + 1}-{top + 24} with {marker!r} not shown;"
                    f" cursor {short_cursor} (expected {expected_cursor})\n"
                    f"80x25:\n{self.full.screen()}\n80x24:\n{self.short.screen()}"
                )
            time.sleep(0.02)


class SmallTerminal(unittest.TestCase):
    def test_every_editor_at_80x24(self):
        files = {"cv.cfg": read_bytes(SAMPLE)}
        with Twin(files) as t:
            reach_start_window(t.full)
            reach_start_window(t.short)
            t.check(self, "Edit Cv.cfg", TOP_ROWS)
            t.send("Enter")
            t.check(self, MAIN_MENU, TOP_ROWS)

            # Moods: the bar on the last list row, then a field typed there.
            t.send("F1")
            t.check(self, "| Moods -- Varnoset  |", TOP_ROWS, lit=(24, 3))
            t.send("PgDn")
            t.check(self, "Off to bed", TOP_ROWS, lit=(24, 22))
            t.send("Enter", "BSpace", "BSpace", "BSpace", "Sleep")
            t.check(self, "Off to Sleep", TOP_ROWS)
            t.send("Enter", "Escape")
            t.check(self, MAIN_MENU, TOP_ROWS)

            t.send("F2", "PgDn")
            t.check(self, "| Origins -- Varnoset  |", TOP_ROWS, lit=(6, 22))
            t.send("Escape", "F3", "PgDn")
            t.check(self, "| Shift Keys -- Varnoset  |", TOP_ROWS, lit=(3, 17))
            t.send("Escape")

            # Users: Add User, then the bar down to the last field and into it.
            t.send("F4")
            t.check(self, "| Do You Want To: |", TOP_ROWS)
            t.send("Enter", *["Down"] * 9)
            t.check(self, "ReplyAddr", TOP_ROWS, lit=(4, 17))
            t.send("Enter", "me@example.org")
            t.check(self, "me@example.org", TOP_ROWS)
            t.send("Enter", "Escape")
            t.check(self, MAIN_MENU, TOP_ROWS)

            # An alert on the top row.
            t.send("F5")
            t.check(self, "File not found in current directory", TOP_ROWS)
            t.send(" ")
            t.check(self, MAIN_MENU, TOP_ROWS)

            # Colours: full screen; the instructions on rows 23-24 stay.
            t.send("F6", "PgDn")
            t.check(self, "on a new scheme to select or try that one", TOP_ROWS, lit=(3, 9))
            t.send("Enter", "Escape")

            # Echo descriptions: full screen, the bar down to row 24 and a
            # field edited there; the delete question.
            t.send("F7", "PgDn")
            t.check(self, "Desc MOVIES", TOP_ROWS, lit=(7, 24))
            t.send("Enter", "BSpace", "FILMS")
            t.check(self, "MOVIEFILMS", TOP_ROWS)
            t.send("Enter", "Escape", "Escape")
            t.check(self, "Desc MOVIEFILMS", TOP_ROWS, lit=(7, 24))
            t.send("Del")
            t.check(self, "Are you sure you want to delete this?", TOP_ROWS)
            t.send("Right", "Enter")
            t.check(self, "Desc MOVIEFILMS", TOP_ROWS, lit=(7, 24))
            t.send("Escape")
            t.check(self, MAIN_MENU, TOP_ROWS)

            t.send("Escape")
            self.assertEqual(t.full.wait_for_exit(), 0)
            self.assertEqual(t.short.wait_for_exit(), 0)
            saved = t.full.read("cv.cfg")
            self.assertIn(b"Mood Off to Sleep\r\n", saved)
            self.assertIn(b"Desc MOVIEFILMS", saved)
            self.assertEqual(t.short.read("cv.cfg"), saved, "the same edits at 80x24")

    def test_install_wizard_at_80x24(self):
        # Row 1 is empty and row 25 holds the help row: the view moves down.
        answers = ["Piet Puk", "2:280/1208.42", "AFIX42", "PKT42", "piet@example.nl", "RAR"]
        helps = [
            "Please type in your name here and press Enter..",
            "Your boss (sysop) will tell you your fidonet address",
            "Your Areafix Password will also be supplied by your boss",
            "You may or may not have a Packet password, if you have, type it here",
            "Leave blank if you have none",
            "Packtype, your compression program, ZIP, RAR etc.",
        ]
        with Twin({"cv.cfg": read_bytes(SAMPLE)}) as t:
            reach_start_window(t.full)
            reach_start_window(t.short)
            t.send("Right", "Enter")
            for answer, help_row in zip(answers, helps):
                t.check(self, help_row, BOTTOM_ROWS)
                self.assertIn(help_row, t.short.row(24), "the help row at the bottom")
                self.assertEqual(t.short.row(23), "_" * 80, "the separator above it")
                t.send(answer)
                # Passwords echo as stars.
                shown = "*" * len(answer) if answer.startswith(("AFIX", "PKT")) else answer
                t.check(self, shown, BOTTOM_ROWS)
                t.send("Enter")
            # The farewell: rows 24 and 25 blank again, the view back at the top.
            t.check(self, " Thank you for using Varnoset", TOP_ROWS)
            t.send(" ")
            self.assertEqual(t.full.wait_for_exit(), 0)
            self.assertEqual(t.short.wait_for_exit(), 0)
            self.assertEqual(t.short.read("cv.cfg"), t.full.read("cv.cfg"))
            self.assertIn(b"Name        Piet Puk\r\n", t.short.read("cv.cfg"))

    def test_missing_cv_cfg_message_at_80x24(self):
        with Twin({}) as t:
            reach_start_window(t.full)
            reach_start_window(t.short)
            t.send("Enter")
            t.check(self, "No cv.cfg found..Press a key", TOP_ROWS)
            t.send(" ")
            self.assertEqual(t.short.wait_for_exit(), 0)
            self.assertRegex(t.short.row(1), r"No cv\.cfg found.*Press a key")
            self.assertEqual(t.short.files(), [])

    def test_resizing_restores_the_right_picture(self):
        sizes = [(80, 24), (80, 25), (100, 30), (80, 24), (79, 24), (80, 23), (40, 10),
                 (80, 24), (120, 40), (80, 25)]
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
            reach_start_window(s)
            s.send("Enter")
            s.wait_for_text(MAIN_MENU)
            # A field being typed in: the cursor must come back with the picture.
            s.send("F1", "Down", "Enter", "BSpace", "x")
            s.wait_for(lambda _: cursor(s) is not None and "Tired but contenx" in s.screen(),
                       5, "the field being typed in")
            s.wait_for_stable(quiet=0.2)
            reference, reference_cursor = picture(s, 25), cursor(s)
            for width, height in sizes:
                with self.subTest(f"{width}x{height}"):
                    s.resize(width, height)
                    if width < 80 or height < 24:
                        expected = too_small(width, height)
                        s.wait_for(lambda screen: expected in " ".join(screen.split()),
                                   5, "the too-small message")
                        self.assertIsNone(cursor(s), "no cursor over the message")
                        continue
                    rows = min(height, 25)
                    expected, expected_cursor = view_of(reference, reference_cursor, TOP_ROWS)
                    if rows == 25:
                        expected, expected_cursor = reference, reference_cursor
                    s.wait_for(
                        lambda _: picture(s, rows) == expected and cursor(s) == expected_cursor,
                        5, "the picture for this size",
                    )
                    self.assertEqual([line for line in s.capture()[25:] if line.strip()], [])
            s.send("Enter", "Escape")
            s.wait_for_text(MAIN_MENU)
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            self.assertIn(b"Mood Tired but contenx\r\n", s.read("cv.cfg"))

    def test_resizing_the_wizard_moves_the_view(self):
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
            reach_start_window(s)
            s.send("Right", "Enter", "Piet")
            s.wait_for(lambda _: "Piet" in s.screen() and cursor(s) is not None, 5, "the name")
            s.wait_for_stable(quiet=0.2)
            reference, reference_cursor = picture(s, 25), cursor(s)
            for height in [24, 25, 24, 30, 24]:
                with self.subTest(f"80x{height}"):
                    s.resize(80, height)
                    if height == 24:
                        expected, expected_cursor = view_of(reference, reference_cursor,
                                                            BOTTOM_ROWS)
                    else:
                        expected, expected_cursor = reference, reference_cursor
                    rows = min(height, 25)
                    s.wait_for(
                        lambda _: picture(s, rows) == expected and cursor(s) == expected_cursor,
                        5, "the picture for this size",
                    )


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
