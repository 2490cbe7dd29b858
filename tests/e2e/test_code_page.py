"""A point's cv.cfg in code page 866 on a real terminal: with --codepage 866
(or VARNOSET_CODEPAGE=866) its Cyrillic shows in the mood list and the user
editor, Cyrillic typed is saved as code page 866 bytes, and a character 866
cannot hold is refused, not stored as another.

    python3 test_code_page.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import unittest

from tmux_harness import (  # noqa: E402
    MAIN_MENU, Session, quit_from_editor, reach_main_menu, read_bytes)

PROGRAM = None
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                       "cp866_point.cfg")
MOODS = "| Moods -- Varnoset  |"


def fixture_bytes():
    return read_bytes(FIXTURE)


class CodePage866(unittest.TestCase):
    def run_edit(self, args=(), env=None):
        """Shows the moods and user 1, retypes mood 4 in Cyrillic with a euro
        sign 866 lacks, adds a Cyrillic word to the user's name, saves; the
        screens seen and the file saved."""
        with Session(PROGRAM, files={"cv.cfg": fixture_bytes()}, args=args, env=env) as s:
            reach_main_menu(s)
            s.send("F1")
            moods = s.wait_for_text(MOODS)
            s.send("Down", "Down", "Down", "Enter")
            s.send(*["BSpace"] * 6)
            s.send_text("Ёлка€ ждёт")
            s.send("Enter")
            s.wait_for_text("Ёлка ждёт")
            s.send("Escape")
            s.wait_for_text(MAIN_MENU)
            s.send("F4")
            s.wait_for_text("| Do You Want To: |")
            s.send("Right", "Enter")
            s.wait_for_text("Which one do you want to edit?")
            s.send("1")
            user = s.wait_for_text("User Editor -- Varnoset")
            user = s.wait_for_stable(quiet=0.2)
            s.send("Enter")
            s.send_text(" Ёжиков")
            s.send("Enter")
            s.wait_for_text("Иван Петров Ёжиков")
            self.assertEqual(quit_from_editor(s), 0)
            return moods, user, s.read("cv.cfg")

    def check(self, moods, user, saved):
        self.assertIn("Пью чай", moods)
        self.assertIn("Жду почту", moods)
        # The program's own frame is drawn as ever, beside the file's letters.
        self.assertIn("│", moods)
        self.assertIn("Иван Петров", user)
        self.assertIn("Милый дом", user)
        self.assertIn("****", user)  # the passwords stay masked
        expected = fixture_bytes().replace(b"Mood Line 4\r\n",
                                           "Mood Ёлка ждёт\r\n".encode("cp866"), 1)
        expected = expected.replace("Name        Иван Петров\r\n".encode("cp866"),
                                    "Name        Иван Петров Ёжиков\r\n".encode("cp866"), 1)
        self.assertEqual(saved, expected)

    def test_option(self):
        self.check(*self.run_edit(args=("--codepage", "866")))

    def test_variable(self):
        self.check(*self.run_edit(env={"VARNOSET_CODEPAGE": "866"}))

    def test_option_wins_over_the_variable(self):
        self.check(*self.run_edit(args=("--codepage=866",), env={"VARNOSET_CODEPAGE": "850"}))

    def test_without_the_setting_the_bytes_show_as_437(self):
        with Session(PROGRAM, files={"cv.cfg": fixture_bytes()}) as s:
            reach_main_menu(s)
            s.send("F1")
            moods = s.wait_for_text(MOODS)
            self.assertNotIn("Пью чай", moods)
            self.assertIn("Пью чай".encode("cp866").decode("cp437"), moods)
            self.assertEqual(quit_from_editor(s), 0)
            self.assertEqual(s.read("cv.cfg"), fixture_bytes())


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
