"""The line Varnoset prints on standard error once it has given the terminal
back, read raw from a pseudo-terminal: after a save, after a failed save
(the alert, and where the new.cfg it left is), and when there is no cv.cfg;
nothing after a signal.
Each comes after the alternate screen is left and the modes are reset, with
the terminal's own line ends (CR LF: output processing is back), and ends
the output.

    python3 test_after_the_run.py <varnoset binary> <sample cv.cfg>
"""

import os
import re
import signal
import sys
import unittest

import pty_session
from tmux_harness import read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

LEAVE_ALTERNATE = b"\x1b[?1049l"
# Any escape sequence: what comes after the last one is plain text.
SEQUENCE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|[=>])")


class Pty(pty_session.Session):
    def __init__(self, files):
        super().__init__([PROGRAM], "xterm-256color", contents=files)

    def key_when(self, text, key):
        self.until(text)
        self.read_until_quiet(200)
        self.send(key)


def start(p):
    """Past the splash, choosing "Edit Cv.cfg"."""
    p.key_when(b"press any key", b" ")
    p.key_when(b"Edit Cv.cfg", b"\r")


class AfterTheRun(unittest.TestCase):
    def plain_end(self, output):
        """The text after the terminal was given back: after the alternate
        screen was left and every escape sequence that followed."""
        left = output.rfind(LEAVE_ALTERNATE)
        self.assertGreater(left, 0, "the alternate screen is left")
        last = None
        for last in SEQUENCE.finditer(output, left):
            pass
        return bytes(output[last.end():])

    def test_after_a_save(self):
        with Pty({"cv.cfg": read_bytes(SAMPLE)}) as p:
            start(p)
            p.key_when(b"F1: Edit Mood Kludges", b"\x1b")
            self.assertEqual(p.wait(), 0)
            self.assertEqual(self.plain_end(p.output),
                             b"varnoset: cv.cfg saved; the file before it is in backup.cfg\r\n")
            self.assertTrue(os.path.exists(os.path.join(p.workdir, "backup.cfg")))

    def test_after_a_failed_save_the_alert_and_where_new_cfg_is(self):
        with Pty({"cv.cfg": read_bytes(SAMPLE)}) as p:
            # The write bit binds root too: the edits go to new.cfg.
            os.chmod(os.path.join(p.workdir, "cv.cfg"), 0o444)
            start(p)
            p.key_when(b"F1: Edit Mood Kludges", b"\x1b")
            p.read_until_quiet(300)
            p.send(b" ")
            self.assertEqual(p.wait(), 1)
            # The alert stays on the top row as the terminal is given back;
            # the line follows it.
            alert, line = self.plain_end(p.output).split(b"\r\n", 1)
            self.assertTrue(alert, "the alert kept on the top row")
            place = os.path.join(os.path.realpath(p.workdir), "new.cfg").encode()
            self.assertEqual(line, b"varnoset: " + alert + b" (" + place + b")\r\n")
            self.assertTrue(os.path.exists(place))

    def test_a_run_ended_by_a_signal_says_nothing(self):
        with Pty({"cv.cfg": read_bytes(SAMPLE)}) as p:
            start(p)
            p.key_when(b"F1: Edit Mood Kludges", b"\x03")
            self.assertEqual(p.wait(), -signal.SIGINT)
            self.assertNotIn(b"varnoset:", p.output)

    def test_no_cv_cfg_names_the_directory(self):
        with Pty({}) as p:
            start(p)
            p.key_when(b"No cv.cfg found..Press a key", b" ")
            self.assertEqual(p.wait(), 0)
            directory = os.path.realpath(p.workdir).encode()
            self.assertEqual(self.plain_end(p.output),
                             b"No cv.cfg found..Press a key\r\n"
                             b"varnoset: no cv.cfg in " + directory + b"\r\n")
            self.assertEqual(os.listdir(p.workdir), [])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
