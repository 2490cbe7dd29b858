"""The program under each common terminal type: the keys that terminal really
sends reach every editor, and DOS colours come out as that terminal can show
them (16 colours, or 8 with bold for the bright ones).

    python3 test_terminal_types.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from screen_cells import (  # noqa: E402
    MAIN_MENU,
    capability,
    cell,
    cells,
    check_terminal_given_back,
    colour_count,
    cursor,
    dos_background,
    expected_look,
    require_terminfo,
    look,
    reach_start_window,
)
from tmux_harness import Session, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

TERMS = ["xterm-256color", "xterm", "screen", "tmux-256color", "linux", "rxvt-unicode"]

ENTER, ESCAPE = b"\r", b"\x1b"
ARROWS = {"Up": "kcuu1", "Down": "kcud1", "Left": "kcub1", "Right": "kcuf1"}
OTHER_KEYS = {
    **{f"F{n}": f"kf{n}" for n in range(1, 8)},
    "PgUp": "kpp", "PgDn": "knp", "Del": "kdch1", "Backspace": "kbs",
}

MOODS = "| Moods -- Varnoset  |"
BAR_COLUMN = 24  # the mood list's first column
FIRST_MOOD = "I Love VNS 1.01"



def key_forms(term):
    """Each key's byte sequences as this terminal sends them: its terminfo
    string, and the forms it also sends in its other modes."""
    forms = {}
    for name, cap in {**ARROWS, **OTHER_KEYS}.items():
        sequence = capability(term, cap)
        forms[name] = [sequence] if sequence else []
    for name in ARROWS:
        # Descriptions give the keypad-transmit form (Escape O A); the program
        # never sets that mode, so the terminal sends Escape [ A.
        for sequence in list(forms[name]):
            if sequence.startswith(b"\x1bO"):
                forms[name].insert(0, b"\x1b[" + sequence[2:])
    # ^H is the other Backspace, whatever the description says.
    forms["Backspace"] = list(dict.fromkeys(forms["Backspace"] + [b"\x08"]))
    return forms


class TerminalTypes(unittest.TestCase):
    def test_keys_and_colours_in_each_terminal(self):
        for term in TERMS:
            with self.subTest(term):
                require_terminfo(term)
                started = time.monotonic()
                self.run_terminal(term)
                print(f"\n{term}: {time.monotonic() - started:.1f} s", file=sys.stderr)

    def run_terminal(self, term):
        forms = key_forms(term)
        colours = colour_count(term)
        for name, sequences in forms.items():
            self.assertTrue(sequences, f"{term} has no sequence for {name}")
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE), "cv.log": "log\n"}, term=term) as s:

            def press(data):
                s.send_bytes(data)

            def until(predicate, what):
                s.wait_for(lambda _: predicate(), 5, f"{term}: {what}")

            def shows(text):
                return text in s.screen()

            def expect_look(x, y, attribute, char, what):
                until(lambda: cell(cells(s), x, y).char == char, f"{what} drawn")
                c = cell(cells(s), x, y)
                self.assertEqual(look(c), expected_look(attribute, colours), f"{term}: {what}")

            def bar_row():
                rows = cells(s)
                lit = [y for y in range(3, 23) if dos_background(cell(rows, BAR_COLUMN, y)) == 7]
                return lit[0] if len(lit) == 1 else None

            def open_with(key, caption):
                press(forms[key][0])
                until(lambda: shows(caption), f"{key} {forms[key][0]!r} to open {caption}")

            def back_to_menu():
                press(ESCAPE)
                until(lambda: shows(MAIN_MENU) and MOODS not in s.screen(), "the main menu")

            reach_start_window(s)
            press(ENTER)
            until(lambda: shows(MAIN_MENU), "the main menu")
            expect_look(3, 13, 0x0D, "F", "light-magenta function-key line")
            expect_look(35, 16, 0x0C, "-", "light-red instruction line")
            expect_look(2, 10, 0x01, "╥", "blue KEYS label")

            # F1 in each form, then the list keys in the mood editor.
            for data in forms["F1"]:
                press(data)
                until(lambda: shows(MOODS), f"F1 {data!r} to open the mood editor")
                back_to_menu()
            press(forms["F1"][0])
            until(lambda: bar_row() == 3, "the bar on row 3")
            expect_look(BAR_COLUMN, 3, 0x7F, "I", "white on the light-grey bar")
            row = 3
            for name, step in [("Down", 1), ("Up", -1)]:
                for data in forms[name]:
                    row += step
                    press(data)
                    until(lambda: bar_row() == row, f"{name} {data!r} to move the bar to {row}")
            for name, there, other, back in [("PgDn", 22, "PgUp", 3), ("PgUp", 3, "PgDn", 22)]:
                for data in forms[name]:
                    press(forms[other][0])
                    until(lambda: bar_row() == back, f"the bar on row {back}")
                    press(data)
                    until(lambda: bar_row() == there, f"{name} {data!r} to move the bar")
            if term.startswith("rxvt"):
                # Alt+Up: Escape before the sequence, not an Escape key.
                press(forms["Down"][0])
                until(lambda: bar_row() == 4, "the bar on row 4")
                press(b"\x1b\x1b[A")
                until(lambda: bar_row() == 3, "Alt+Up to move the bar up")
                self.assertIn(MOODS, s.screen())

            # Backspace in the field under the bar, each form taking one character.
            press(ENTER)
            until(lambda: cursor(s) is not None, "the field's cursor")
            text = FIRST_MOOD
            for data in forms["Backspace"]:
                text = text[:-1]
                press(data)
                until(lambda: text + "▒" in s.row(3), f"Backspace {data!r} in the field")
            press(ESCAPE)
            until(lambda: cursor(s) is None and FIRST_MOOD in s.row(3), "the field abandoned")
            back_to_menu()

            open_with("F2", "| Origins -- Varnoset  |")
            back_to_menu()
            open_with("F3", "| Shift Keys -- Varnoset  |")
            back_to_menu()

            # Right in the user editor's chooser picks Edit User.
            for right in forms["Right"]:
                open_with("F4", "| Do You Want To: |")
                press(right)
                press(ENTER)
                until(lambda: shows("Which one do you want to edit?"), f"Right {right!r}")
                s.send_text("1")
                until(lambda: shows("| User Editor -- Varnoset  |"), "the user editor")
                back_to_menu()

            # Left and Right move the mark of the log deletion's chooser: the
            # marked button's middle stands on black, the other on blue.
            def marked():
                rows = cells(s)
                return dos_background(cell(rows, 28, 12)), dos_background(cell(rows, 45, 12))

            open_with("F5", "Are you sure - cv.log is 4 bytes long")
            until(lambda: marked() == (0, 1), "Delete marked")
            for right in forms["Right"]:
                for left in forms["Left"]:
                    press(right)
                    until(lambda: marked() == (1, 0), f"Right {right!r} to mark Cancel")
                    press(left)
                    until(lambda: marked() == (0, 1), f"Left {left!r} to mark Delete")
            press(forms["Right"][0])
            press(ENTER)
            until(lambda: "Delete Cv.log" not in s.screen(), "the window closed")
            self.assertIn("cv.log", s.files(), "Cancel keeps the log")
            press(forms["F5"][0])
            until(lambda: marked() == (0, 1), "Delete marked")
            press(ENTER)
            until(lambda: "cv.log" not in s.files(), "the log deleted")
            until(lambda: shows(MAIN_MENU), "the main menu")

            open_with("F6", "| VNS: Color Editor |")
            expect_look(3, 4, 0x7F, "C", "white on the light-grey bar")
            expect_look(3, 5, 0x85, "C", "the active scheme's blinking magenta")
            expect_look(27, 6, 0x06, "6", "brown sample")
            expect_look(57, 6, 0x04, "4", "red sample")
            expect_look(17, 9, 0x03, "3", "cyan sample")
            expect_look(27, 9, 0x09, "9", "light-blue sample")
            expect_look(32, 9, 0x10, "1", "black-on-blue sample")
            back_to_menu()

            # Del in the echo editor asks first; No keeps the entry.
            open_with("F7", "| Echo Description editor -- VNS |")
            for data in forms["Del"]:
                press(data)
                until(lambda: shows("Are you sure you want to delete this?"), f"Del {data!r}")
                press(forms["Right"][0])
                press(ENTER)
                until(lambda: "Desc FIDONEWS" in s.screen(), "the list back, entry kept")
            back_to_menu()

            press(ESCAPE)
            self.assertEqual(s.wait_for_exit(), 0)
            self.assertIn(b"Desc FIDONEWS", s.read("cv.cfg"))
            check_terminal_given_back(self, s)


class AltDigitsAndEscape(unittest.TestCase):
    CAPTIONS = [
        "| Moods -- Varnoset  |",
        "| Origins -- Varnoset  |",
        "| Shift Keys -- Varnoset  |",
        "| Do You Want To: |",
        "File not found in current directory",
        "| VNS: Color Editor |",
        "| Echo Description editor -- VNS |",
    ]

    def test_alt_digits_open_the_editors(self):
        # Where the terminal keeps the function keys, Alt digits stand in.
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
            reach_start_window(s)
            s.send("Enter")
            menu = s.wait_for_text(MAIN_MENU)
            for n, caption in enumerate(self.CAPTIONS, 1):
                with self.subTest(f"Alt+{n}"):
                    s.send(f"M-{n}")
                    s.wait_for_text(caption, 5)
                    if n == 4:
                        s.send("Enter")  # Add User: no Escape in the chooser
                        s.wait_for_text("| User Editor -- Varnoset  |", 5)
                    s.send("Escape" if n != 5 else " ")
                    s.wait_for(lambda screen: screen == menu, 5, "the main menu again")
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)

    def test_escape_twice_quickly_leaves_editor_and_menu(self):
        sample = read_bytes(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            reach_start_window(s)
            s.send("Enter")
            s.wait_for_text(MAIN_MENU)
            s.send("F1")
            s.wait_for_text("| Moods -- Varnoset  |")
            # Both Escapes in one write, as a quick double press arrives.
            s.tmux("send-keys", "-t", s.session, "Escape", "Escape")
            self.assertEqual(s.wait_for_exit(), 0, "the menu left as well: saved and ended")
            self.assertEqual(s.read("backup.cfg"), sample)
            self.assertIn(b"Mood I Love VNS 1.01\r\n", s.read("cv.cfg"))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
