"""The colour scheme editor, the echo description editor and the log
deletion on a real terminal: one change in each, saved byte for byte.

    python3 test_schemes_echoes_log.py <varnoset binary> <sample cv.cfg>
"""

import os
import sys
import time
import unittest

from tmux_harness import (  # noqa: E402
    MAIN_MENU, START_WINDOW, Session, press_until, reach_main_menu, reach_start_window)
from tmux_harness import read_bytes as read  # noqa: E402

PROGRAM = None
SAMPLE = None







def editor_line(echo_id, description, group):
    return b"Desc %-20s           %-30s %-20s" % (echo_id, description, group)


def replace_line(lines, old, new):
    at = lines.index(old)
    if new is None:
        del lines[at]
    else:
        lines[at] = new


class SchemesEchoesAndLog(unittest.TestCase):
    def test_one_change_in_each_reaches_the_files(self):
        sample = read(SAMPLE)
        log = read(os.path.join(os.path.dirname(SAMPLE), "cv.log"))
        with Session(PROGRAM, files={"cv.cfg": sample, "cv.log": log}) as s:
            menu = reach_main_menu(s)

            # F6: the active Ocean scheme gives way to Forest, two rows down.
            s.send("F6")
            screen = s.wait_for_text("VNS: Color Editor")
            self.assertIn("Colors   10   2    14   6    32   47   112  96   15   4     Forest", screen)
            s.send("Down", "Down", "Enter", "Escape")
            s.wait_for(lambda text: text == menu, 5, "the main menu after F6")

            # F7: a new description for NET_DEV, then LOCAL.CHAT deleted.
            s.send("F7")
            s.wait_for_text("Echo Description editor -- VNS")
            s.send("Down", "Enter", "Escape")
            s.send(*["BSpace"] * len("Development"))
            s.send_text("Builds")
            s.send("Enter", "Escape", "Down", "Del")
            s.wait_for_text("Are you sure you want to delete this?")
            s.send("Enter")
            s.wait_for_text("*DELETED*")
            s.send("Escape")
            s.wait_for(lambda text: text == menu, 5, "the main menu after F7")

            # F5: the log's size, Delete; a second F5 finds no log.
            s.send("F5")
            s.wait_for_text("Are you sure - cv.log is %d bytes long" % len(log))
            s.send("Enter")
            s.wait_for(lambda text: text == menu, 5, "the main menu after F5")
            self.assertNotIn("cv.log", s.files())
            s.send("F5")
            s.wait_for(lambda text: s.row(1).startswith("File not found in current directory"),
                       5, "the missing log alert")
            s.send(" ")
            s.wait_for(lambda text: text == menu, 5, "the main menu after the alert")

            s.send("Escape")
            self.assertEqual(s.wait_for_exit(), 0)

            lines = sample.split(b"\r\n")
            replace_line(lines, b"Colors 15 14 11 10 27 30 112 79 14 12 Ocean",
                         b"%Colors 15 14 11 10 27 30 112 79 14 12 Ocean")
            replace_line(lines, b"%Colors 10 2 14 6 32 47 112 96 15 4 Forest",
                         b" Colors 10 2 14 6 32 47 112 96 15 4 Forest")
            replace_line(lines, b"Desc NET_DEV Development FIDO",
                         editor_line(b"NET_DEV", b"Builds", b"FIDO"))
            replace_line(lines, b"Desc LOCAL.CHAT Chatter LOCAL", None)
            self.assertEqual(s.read("cv.cfg"), b"\r\n".join(lines))
            self.assertEqual(s.read("backup.cfg"), sample)
            self.assertEqual(s.files(), ["backup.cfg", "cv.cfg"])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
