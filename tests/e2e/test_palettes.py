"""One run per colour form in tmux, the colours read back from the pane: the
DOS colours as the nearest entries of the 256-colour table (a 256-colour
TERM), exactly (COLORTERM=truecolor), the terminal's own sixteen
(VARNOSET_PALETTE=terminal) or eight (TERM=screen), and without colours
(NO_COLOR, TERM=vt100), where every bar and marked button must still stand
apart by reverse or bold.

    python3 test_palettes.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import unittest

from screen_cells import (  # noqa: E402
    MAIN_MENU,
    cell,
    cells,
    check_terminal_given_back,
    expected_look,
    require_terminfo,
    look,
    reach_main_menu,
)
from tmux_harness import Session, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

MOODS = "| Moods -- Varnoset  |"
BAR_COLUMN = 24  # the mood list's first column

# (name, TERM or None for tmux's own, extra environment, palette, colours)
FORMS = [
    ("256-colour table", None, {}, "table", 256),
    ("direct colour", None, {"COLORTERM": "truecolor"}, "direct", 256),
    ("the terminal's sixteen", None, {"VARNOSET_PALETTE": "terminal"}, "ansi", 256),
    ("eight colours", "screen", {}, "ansi", 8),
    ("NO_COLOR", None, {"NO_COLOR": "1"}, "none", 256),
    ("vt100, no colours", "vt100", {}, "none", 0),
]


class Palettes(unittest.TestCase):
    def test_each_form(self):
        for name, term, env, palette, colours in FORMS:
            with self.subTest(name):
                if term is not None:
                    require_terminfo(term)
                self.run_form(term, env, palette, colours)

    def run_form(self, term, env, palette, colours):
        files = {"cv.cfg": read_bytes(SAMPLE), "cv.log": "log\n"}
        with Session(PROGRAM, files=files, term=term, env=env) as s:

            def at(x, y):
                return cell(cells(s), x, y)

            def expect(x, y, attribute, what):
                s.wait_for(lambda _: at(x, y).char != " ", 5, what)
                self.assertEqual(look(at(x, y)), expected_look(attribute, colours, palette), what)
                if palette == "none":
                    self.assertEqual(at(x, y).reverse, bool(attribute & 0x20), what)

            reach_main_menu(s)
            expect(3, 13, 0x0D, "light-magenta function-key line")
            expect(2, 10, 0x01, "blue KEYS label")
            s.send("F1")
            s.wait_for_text(MOODS)
            s.wait_for_stable(quiet=0.2)
            expect(BAR_COLUMN, 3, 0x7F, "white on the light-grey bar")
            expect(BAR_COLUMN, 4, 0x1F, "white on the blue list")
            self.assertNotEqual(look(at(BAR_COLUMN, 3)) + (at(BAR_COLUMN, 3).reverse,),
                                look(at(BAR_COLUMN, 4)) + (at(BAR_COLUMN, 4).reverse,),
                                "the bar stands apart")
            s.send("Escape")
            s.wait_for(lambda screen: MOODS not in screen and MAIN_MENU in screen, 5, "the menu")
            # The log question: white on light grey, the marked button's
            # label on black, the other's on blue.
            s.send("F5")
            s.wait_for_text("Are you sure - cv.log is 4 bytes long")
            s.wait_for_stable(quiet=0.2)
            lines = s.screen().split("\n")
            question = next(y for y, line in enumerate(lines, 1) if "Are you sure" in line)
            expect(lines[question - 1].index("Are") + 1, question, 0x7F, "the question")
            row = s.row(12)
            delete, cancel = row.index("Delete") + 1, row.index("Cancel") + 1
            expect(delete, 12, 0x0F, "the marked button")
            expect(cancel, 12, 0x1F, "the other button")
            self.assertNotEqual(look(at(delete, 12)), look(at(cancel, 12)),
                                "the marked button stands apart")
            s.send("Right", "Enter")
            s.wait_for(lambda screen: "Delete Cv.log" not in screen, 5, "the question closed")
            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)
            check_terminal_given_back(self, s)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
