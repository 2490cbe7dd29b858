"""Alt keys, the cursor given back, and the cursor a screen reader follows,
in a pseudo-terminal: the bytes sent as a terminal sends them, what the
program writes read raw, and the cursor positions as tmux (a terminal in a
pty) shows them.

- Escape then a character in one read is Alt with it: Alt+X in the menu ends
  nothing, Alt+B in a field throws nothing away; Escape then a sequence is
  that key; Escape Escape is two Escapes.
- Alt+1..7 sent as U+00B1..B7 are F1..F7 in the main menu, text in a field.
- The cursor style is asked for and given back as the terminal reported it;
  where the description has no Ss but the terminal answers, the field's
  style is set; the cursor is shown with mode 25 alone.
- mlterm's colours.
- After every key the cursor rests on the selection, shown or hidden.
- A pasted or typed symbol that code page 437 draws for a control code never
  acts as that key: not in a field, not at a "press a key" prompt.

    python3 test_keys_cursor_and_readers.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from screen_cells import (  # noqa: E402
    MAIN_MENU,
    cell,
    cells,
    dos_background,
    require_terminfo,
)
from tmux_harness import Session, quit_from_editor, reach_main_menu, read_bytes  # noqa: E402

import pty_session  # noqa: E402

PROGRAM = None
SAMPLE = None

MENU = b"F1: Edit Mood Kludges"
MOODS = b"| Moods -- Varnoset  |"
F1, DOWN = b"\x1bOP", b"\x1b[B"
# The first mood slot as the list shows it (and saves it).
FIRST_MOOD = b"Mood I Love VNS 1.01"
ENTER_ALTERNATE, LEAVE_ALTERNATE = b"\x1b[?1049h", b"\x1b[?1049l"


class Pty(pty_session.Session):
    """The program in an 80x25 pty, in a scratch copy of the sample."""

    def __init__(self, term="xterm-256color", env=None, cursor_style=None, cfg=None):
        super().__init__([PROGRAM], term, contents={"cv.cfg": cfg or read_bytes(SAMPLE)},
                         env_extra=env, cursor_style=cursor_style)

    def read(self, quiet=0.3):
        return self.read_until_quiet(quiet * 1000, limit_s=10)[0]

    def key(self, data, quiet=0.3):
        """Sends data in one write; what the program wrote back."""
        self.send(data)
        return self.read(quiet)

    def running(self):
        return os.waitpid(self.pid, os.WNOHANG) == (0, 0)

    def saved(self):
        """The saved file's mood lines."""
        with open(os.path.join(self.workdir, "cv.cfg"), "rb") as f:
            return b"".join(line for line in f if line.startswith(b"Mood "))

    def quit(self):
        """Escape out of the menu, which saves; the exit status."""
        self.send(b"\x1b")
        return self.wait(limit_s=10)

    def into_first_mood(self, *writes):
        """Each write in turn into the first mood's field, then Enter, and out
        through the list and the menu; the saved mood lines."""
        self.to_menu()
        self.key(F1)
        self.key(b"\r")
        for data in writes:
            self.key(data)
        assert self.running(), "the program ended inside the field"
        self.key(b"\r")
        self.key(b"\x1b", quiet=0.4)
        assert self.quit() == 0, "the run did not end well"
        return self.saved()


class AltKeys(unittest.TestCase):
    def test_alt_x_in_the_menu_ends_nothing(self):
        with Pty() as p:
            p.to_menu()
            p.key(b"\x1bx")
            p.key(b"\x1bX")
            self.assertTrue(p.running(), "Alt+X ended the run")
            self.assertIn(MOODS, p.key(F1), "the menu still takes its keys")
            p.key(b"\x1b")
            self.assertEqual(p.quit(), 0)

    def test_alt_b_in_a_field_keeps_what_was_typed(self):
        with Pty() as p:
            # Alt+B: nothing, the field stays open.
            self.assertIn(FIRST_MOOD + b"!!?\r\n", p.into_first_mood(b"!!", b"\x1bb", b"?"))

    def test_escape_then_a_sequence_is_that_key_and_escape_twice_is_two(self):
        with Pty() as p:
            p.to_menu()
            # Escape then F1 in one read: F1, as urxvt sends Alt+F1.
            self.assertIn(MOODS, p.key(b"\x1b" + F1))
            p.key(b"\x1b" + DOWN)  # Alt+Down: the bar moves down
            p.key(b"\r")
            p.key(b"#")
            # Escape Escape in one read: out of the field and out of the list.
            self.assertIn(MENU, p.key(b"\x1b\x1b", quiet=0.4))
            self.assertTrue(p.running())
            self.assertEqual(p.quit(), 0)
            saved = p.saved()
            self.assertIn(FIRST_MOOD + b"\r\n", saved, "the first mood untouched")
            self.assertIn(b"Mood Tired but content\r\n", saved, "the field left with Escape")

    def test_alt_digits_as_eight_bit_characters(self):
        with Pty() as p:
            p.to_menu()
            self.assertIn(MOODS, p.key("±".encode()), "U+00B1 is F1 in the menu")
            p.key(b"\r")
            # In a field they are text: ± is in code page 437, ³ is not.
            p.key("±³²".encode())
            p.key(b"\r")
            p.key(b"\x1b", quiet=0.4)
            self.assertIn(b"Shift Keys", p.key("³".encode()), "U+00B3 is F3")
            p.key(b"\x1b", quiet=0.4)
            self.assertEqual(p.quit(), 0)
            self.assertIn(FIRST_MOOD + b"\xf1\xfd\r\n", p.saved())


class CursorStyle(unittest.TestCase):
    def test_the_reported_style_is_given_back_inside_the_alternate_screen(self):
        with Pty(cursor_style=5) as p:
            p.to_menu()
            self.assertEqual(p.quit(), 0)
            out = bytes(p.output)
        self.assertEqual(out.count(b"\x1bP$q q\x1b\\"), 1, "asked once")
        self.assertLess(out.find(b"\x1bP$q q\x1b\\"), out.find(b"\x1b[4 q"), "asked first")
        self.assertLess(out.find(ENTER_ALTERNATE), out.find(b"\x1b[4 q"), "set on that screen")
        given_back = out.rfind(b"\x1b[5 q")
        self.assertGreater(given_back, out.rfind(b"\x1b[4 q"))
        self.assertLess(given_back, out.rfind(LEAVE_ALTERNATE), "given back before leaving it")
        self.assertNotIn(b"\x1b[0 q", out)
        self.assertNotIn(b"\x1b[2 q", out)

    def test_without_ss_the_answer_says_the_terminal_takes_a_style(self):
        require_terminfo("xterm-kitty", "kitty-terminfo")
        for answer, set_, back in ((1, b"\x1b[4 q", b"\x1b[1 q"), (None, None, None)):
            with self.subTest(answer=answer), Pty("xterm-kitty", cursor_style=answer) as p:
                p.to_menu()
                self.assertEqual(p.quit(), 0)
                out = bytes(p.output)
                if set_ is None:
                    self.assertNotIn(b" q", out.replace(b"\x1bP$q q\x1b\\", b""), "no style")
                else:
                    self.assertEqual(out.count(set_), 1)
                    self.assertGreater(out.rfind(back), out.rfind(set_))

    def test_terminals_that_may_not_know_dcs_are_not_asked(self):
        # The Linux console would show the question as text.
        for term in ("linux", "vt100"):
            with self.subTest(term), Pty(term) as p:
                p.to_menu()
                self.assertEqual(p.quit(), 0)
                self.assertNotIn(b"\x1bP", bytes(p.output))
                self.assertNotIn(b" q", bytes(p.output).replace(b"Press", b""))

    def test_the_field_cursor_is_shown_with_mode_25_alone(self):
        with Pty() as p:
            p.to_menu()
            p.key(F1)
            shown = p.key(b"\r")
            self.assertIn(b"\x1b[?25h", shown)
            self.assertNotIn(b"\x1b[?12;25h", bytes(p.output))
            p.key(b"\x1b", quiet=0.4)
            p.key(b"\x1b", quiet=0.4)
            self.assertEqual(p.quit(), 0)


class Mlterm(unittest.TestCase):
    def test_mlterm_gets_the_dos_palette_and_8_colours_a_readable_bar(self):
        require_terminfo("mlterm", "ncurses-term")
        # The mood list's bar after the window's white text: light grey in
        # the 256-colour table; with 8 colours the bold white turns black.
        forms = (({"MLTERM": "3.9.3"}, b"\x1b[38;5;231;48;5;19m", b"\x1b[48;5;248mI Love"),
                 ({}, b"\x1b[37;44;1m", b"\x1b[30;47mI Love"))
        for env, window, bar in forms:
            with self.subTest(env=env), Pty("mlterm", env=env) as p:
                p.to_menu()
                drawn = p.key(F1)
                self.assertIn(window, drawn)
                self.assertIn(bar, drawn)
                p.key(b"\x1b", quiet=0.4)
                self.assertEqual(p.quit(), 0)


def cursor_at(s):
    """(x, y) of the terminal's cursor, 1-based, shown or hidden."""
    x, y = s.pane("#{cursor_x},#{cursor_y}").split(",")
    return int(x) + 1, int(y) + 1


def bar_start(s, row):
    """The first light-grey cell of a row, 1-based."""
    return next(x for x in range(1, 81) if dos_background(cell(cells(s), x, row)) == 7)


class ScreenReaderCursor(unittest.TestCase):
    def session(self):
        s = Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE), "cv.log": "log\n"},
                    term="xterm-256color")
        self.addCleanup(s.close)
        return s

    def wait_cursor(self, s, where, what):
        s.wait_for(lambda _: cursor_at(s) == where, 5, f"{what}: cursor at {where}, "
                   f"not {cursor_at(s)}")

    def marked(self, s, label):
        """The first cell of the marked (black) part of the button."""
        s.wait_for(lambda screen: label in screen, 5, label)
        y, line = next((y, line) for y, line in enumerate(s.capture(), 1) if label in line)
        return line.index(label), y  # one cell left of the label, 1-based

    def test_the_cursor_rests_on_the_selection(self):
        s = self.session()
        s.wait_for_text("press any key")
        s.send(" ")
        where = self.marked(s, "Edit Cv.cfg")
        self.wait_cursor(s, where, "the start window's marked button")
        s.send("Right")
        s.wait_for_stable(quiet=0.2)
        self.wait_cursor(s, self.marked(s, "1st Time Install"), "after Right")
        s.send("Left", "Enter")
        s.wait_for_text(MAIN_MENU)
        s.send("F1")
        s.wait_for_text(MOODS.decode())
        s.wait_for_stable(quiet=0.2)
        column = bar_start(s, 3)
        self.wait_cursor(s, (column, 3), "the mood list's bar")
        s.send("Down")
        self.wait_cursor(s, (column, 4), "the bar moved down")
        s.send("Enter")
        end = column + len("Tired but content")
        self.wait_cursor(s, (end, 4), "the field's insertion point")
        s.send_text("ab")
        self.wait_cursor(s, (end + 2, 4), "after two characters")
        s.send("BSpace")
        self.wait_cursor(s, (end + 1, 4), "after Backspace")
        s.send("Escape")
        self.wait_cursor(s, (column, 4), "the field left: back on the bar")
        s.send("Escape")
        s.wait_for_text(MAIN_MENU)
        # The user editor: its chooser, then the user-selection prompt.
        s.send("F4")
        self.wait_cursor(s, self.marked(s, "Add User"), "the user chooser")
        s.send("Right", "Enter")
        prompt = "Which one do you want to edit?"
        s.wait_for_text(prompt)
        y, line = next((y, line) for y, line in enumerate(s.capture(), 1) if prompt in line)
        self.wait_cursor(s, (line.index(prompt) + len(prompt) + 1, y), "the selection prompt")
        s.send("1")
        s.wait_for_text("User Editor")
        s.wait_for_stable(quiet=0.2)
        rows = cells(s)
        top = next(y for y in range(1, 26) if any(dos_background(c) == 7 for c in rows[y - 1]))
        self.wait_cursor(s, (bar_start(s, top), top), "the user editor's bar")
        self.assertEqual(quit_from_editor(s), 0)


class PastedSymbols(unittest.TestCase):
    def test_symbols_for_control_codes_never_act_as_keys(self):
        # ← is 27 (Escape) and ♪ 13 (Enter) in code page 437.
        for how in ("pasted", "typed"):
            with self.subTest(how), Pty() as p:
                symbols = "x←♪◄↔y".encode()
                sent = b"\x1b[200~" + symbols + b"\x1b[201~" if how == "pasted" else symbols
                # ◄ and ↔ (17 and 29) are controls too: none is taken.
                self.assertIn(FIRST_MOOD + b"xyz\r\n", p.into_first_mood(sent, b"z"))

    def test_a_paste_answers_no_press_a_key_prompt(self):
        with Pty() as p:
            p.until(b"press any key")
            p.read()
            self.assertNotIn(b"Edit Cv.cfg", p.key(b"\x1b[200~a\r\x1b[201~", quiet=0.5),
                             "the splash still waits")
            p.send(b" ")
            p.until(b"Edit Cv.cfg")
            p.send(b"\x1b\x1b")
            p.wait(limit_s=10)
        with Pty(cfg=b"Swap Yes\r\n\x00\x01\x02binary\r\n") as p:
            p.until(b"press any key")
            p.send(b" ")
            p.until(b"Edit Cv.cfg")
            p.send(b"\r")
            p.until(b"not a text file")
            p.read()
            p.key(b"\x1b[200~\xe2\x99\xaa q\x1b[201~", quiet=0.5)
            self.assertTrue(p.running(), "the alert still waits")
            p.send(b" ")
            self.assertEqual(p.wait(limit_s=10), 1)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
