"""The first-time install on a real terminal: from the start choice through
the six prompts to the farewell window, with cv.cfg and backup.cfg compared
byte for byte.

    python3 test_install.py <varnoset binary> <sample cv.cfg>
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

FAREWELL = " Thank you for using Varnoset"

# (prompt, typed answer, help text on row 25)
PROMPTS = [
    ("Please Enter Your Name: ", "Piet Puk", "Please type in your name here and press Enter.."),
    ("Enter your Fidonet address: ", "2:280/1208.42",
     "Your boss (sysop) will tell you your fidonet address, e.g "),
    ("Enter Your Areafix Password:", "AFIX42",
     "Your Areafix Password will also be supplied by your boss"),
    ("Enter Your Packet Password:", "PKT42",
     "You may or may not have a Packet password, if you have, type it here"),
    ("Internet address:", "piet@example.nl", "Leave blank if you have none"),
    ("Enter your packer type", "RAR", "Packtype, your compression program, ZIP, RAR etc."),
]




def expected_config(sample):
    """The sample with its first user block and the two lines before it
    commented out and the new block in front of them."""
    lines = sample.split(b"\r\n")
    assert lines[-1] == b""
    lines = [line + b"\r\n" for line in lines[:-1]]
    first = next(i for i, line in enumerate(lines)
                 if not line.startswith(b"%") and b"User " in line)
    block = (
        b"User        1\r\nName        Piet Puk\r\nAddress     2:280/1208.42\r\n"
        b"Route-To    2:280/1208\r\nAreaFixPwd  AFIX42\r\nPktPwd      PKT42\r\n"
        b"Highbit      \r\nComment     Default\r\nArealist    cv.lst\r\n"
        b"PackType    RAR\r\nReplyAddr   piet@example.nl\r\n\r\n"
    )
    start = first - 2
    commented = [b"% " + line for line in lines[start:start + 13]]
    return b"".join(lines[:start]) + block + b"".join(commented) + b"".join(lines[start + 13:])




class FirstTimeInstall(unittest.TestCase):
    def test_from_the_start_choice_to_the_farewell(self):
        sample = read(SAMPLE)
        with Session(PROGRAM, files={"cv.cfg": sample}) as s:
            reach_start_window(s)
            s.send("Right", "Enter")
            for prompt, answer, help_text in PROMPTS:
                screen = s.wait_for(
                    lambda sc, h=help_text: prompt in sc and s.row(25).startswith(h),
                    what=f"prompt {prompt!r}")
                self.assertEqual(s.row(24), "_" * 80, prompt)
                s.send_text(answer)
                screen = s.wait_for_stable(quiet=0.15)
                if "Password" in prompt:
                    # Secrets never stand on the screen.
                    self.assertNotIn(answer, screen)
                    self.assertIn("*" * len(answer), screen)
                else:
                    self.assertIn(answer, screen)
                s.send("Enter")

            screen = s.wait_for_text(FAREWELL)
            self.assertEqual(s.row(24).strip(), "")
            self.assertEqual(s.row(25).strip(), "")
            # The save has happened before the farewell shows.
            self.assertEqual(read(s.path("cv.cfg")), expected_config(sample))
            self.assertEqual(read(s.path("backup.cfg")), sample)
            self.assertFalse(s.exited(), "the farewell waits for a key")

            s.send(" ")
            self.assertEqual(s.wait_for_exit(), 0)
            self.assertEqual(s.files(), ["backup.cfg", "cv.cfg"])
            self.assertEqual(read(s.path("cv.cfg")), expected_config(sample))
            self.assertEqual(read(s.path("backup.cfg")), sample)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
