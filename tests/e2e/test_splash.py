"""The splash on a real terminal: the window stands empty while the sweep
sounds, then shows its texts and waits for a key.

    python3 test_splash.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from tmux_harness import Session, read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

CAPTION = "| Varnoset 1.01  |"
DESCRIPTION = " Simple way to set up Corvane, press any key to start."
VERSION_COLUMN = ["| 1 |", "| . |", "| 0 |", "| 1 |"]



def screens_until_text(s, timeout=10):
    """Every distinct screen from the start until the description shows."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        screen = s.screen()
        if not seen or seen[-1] != screen:
            seen.append(screen)
        if DESCRIPTION in screen:
            return seen
    raise AssertionError("the splash text never showed; screen:\n" + s.screen())


def cells(screen, row, first, last):
    """Columns first..last (1-based) of a screen row, blanks kept."""
    lines = screen.split("\n")
    line = lines[row - 1] if row <= len(lines) else ""
    return line.ljust(80)[first - 1 : last]


class Splash(unittest.TestCase):
    def test_empty_window_during_the_sweep_then_the_texts(self):
        # The sweep lasts about 300 ms; a screen sampled in it shows the
        # frame without text. A run whose sampling missed it is tried again.
        for attempt in range(3):
            with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
                seen = screens_until_text(s)
                framed = [screen for screen in seen if CAPTION in screen]
                if DESCRIPTION in framed[0] and attempt < 2:
                    continue
                self.assertNotIn(DESCRIPTION, framed[0], "text before the sweep ended")
                for row in range(7, 18):
                    self.assertEqual(cells(framed[0], row, 6, 73).strip(), "", f"row {row}")

                final = s.wait_for_stable(quiet=0.2)
                self.assertEqual(cells(final, 6, 32, 49), CAPTION)
                for i, version in enumerate(VERSION_COLUMN):
                    drawing = cells(final, 9 + i, 7, 48)
                    self.assertTrue(set(drawing) <= set(" _|-abcdefghijklmnopqrstuvwxyz"), drawing)
                    self.assertEqual(cells(final, 9 + i, 49, 55), version + "  ")
                self.assertEqual(cells(final, 14, 7, 60), DESCRIPTION)
                self.assertNotEqual(cells(final, 15, 7, 73).strip(), "", "a credit line")
                self.assertNotIn("Edit Cv.cfg", final, "the splash waits for a key")

                s.send(" ")
                s.wait_for_text("Edit Cv.cfg")
                self.assertNotIn(DESCRIPTION, s.wait_for_stable(quiet=0.2))
                return

    def test_key_typed_during_the_sweep_ends_the_splash(self):
        with Session(PROGRAM, files={"cv.cfg": read_bytes(SAMPLE)}) as s:
            s.wait_for_text(CAPTION)
            s.send("x")
            screen = s.wait_for_text("Edit Cv.cfg")
            self.assertNotIn(DESCRIPTION, screen)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
