"""Varnoset as a job of an interactive bash (job control on, line editing
off, so the shell writes no escape sequences of its own) in a pty, read byte
by byte:

- kill %1 on a stopped run ends it at once, and nothing is written to the
  terminal, which is the shell's by then;
- bg on a stopped run draws nothing and reads nothing until fg, which brings
  the run back whole;
- a signal or a stop while the answers to the start-up questions are still
  owed (the device attributes' answer comes late, as over a slow link)
  leaves none of them for the shell; a key typed among them is kept for
  when the run goes on.

    python3 test_job_control.py <varnoset binary> <sample cv.cfg>
"""

import os
import shutil
import signal
import sys
import time
import unittest

import pty_session
from tmux_harness import read_bytes  # noqa: E402

PROGRAM = None
SAMPLE = None

MENU = b"F1: Edit Mood Kludges"
MOODS = b"| Moods -- Varnoset  |"
F1 = b"\x1bOP"
PROMPT = b"$ "


class Shell(pty_session.Session):
    """bash -i in an 80x25 pty, in a scratch copy of the sample. The pty
    answers the program's questions as a terminal does; with typed_among,
    that key is typed after the cursor style's answer, and the device
    attributes' answer is held in late_answer for the test to send."""

    def __init__(self, typed_among=None):
        if shutil.which("bash") is None:
            raise AssertionError("bash is not installed (Debian: bash)")
        self.typed_among = typed_among
        self.late_answer = None
        super().__init__(["bash", "--norc", "--noprofile", "--noediting", "-i"], "xterm-256color",
                         contents={"cv.cfg": read_bytes(SAMPLE)}, cursor_style=2,
                         env_extra={"PS1": "$ ", "HISTFILE": os.devnull})
        self.until(PROMPT)

    def answer(self, data):
        if self.typed_among is not None and b"\x1b[c" in self._tail + data:
            # The style's answer and the key; the device attributes' later.
            os.write(self.fd, b"\x1bP1$r2 q\x1b\\" + self.typed_among)
            self.typed_among, self.late_answer, self._tail = None, b"\x1b[?62;22c", b""
            return
        super().answer(data)

    def after(self, mark, text, limit_s=10):
        """Reads until text has come since mark; what came since mark."""
        deadline = time.monotonic() + limit_s
        while text not in self.output[mark:] and time.monotonic() < deadline:
            self.read_until_quiet(50, limit_s=0.5)
        if text not in self.output[mark:]:
            raise AssertionError(f"{text!r} never came; output ends {bytes(self.output[-300:])!r}")
        return bytes(self.output[mark:])

    def command(self, text):
        """Types a command line; where the output stood before it."""
        mark = len(self.output)
        self.send(text.encode() + b"\r")
        return mark

    def run_and_wait(self, text, limit_s=10):
        """A command line, then "echo done", read until it is done; what the
        terminal showed from the command on."""
        mark = self.command(f"{text}; echo do''ne")
        return self.after(mark, b"\r\ndone\r\n", limit_s)

    def jobs_until(self, done, limit_s=10):
        """Runs jobs, the shell's report, until done() holds; whether it did."""
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            self.run_and_wait("sleep 0.2; jobs")
            if done():
                return True
        return False

    def program(self):
        """The pid of the program, the shell's one child."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for name in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{name}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue
                if parent == self.pid:
                    return int(name)
            time.sleep(0.01)
        raise AssertionError("the program never started")

    def start(self, before=""):
        self.command(before + PROGRAM)
        return self.program()

    def to_a_field(self):
        self.until(b"press any key")
        self.send(b" ")
        self.until(b"Edit Cv.cfg")
        self.send(b"\r")
        self.until(MENU)
        self.send(F1)
        self.until(MOODS)
        self.send(b"\r")
        self.read_until_quiet(300)

    def stop(self):
        """Ctrl-Z, and the shell's word that the job stopped."""
        mark = len(self.output)
        self.send(b"\x1a")
        self.after(mark, b"Stopped")
        self.after(mark, PROMPT)


def gone(pid):
    """True once the process has ended and been reaped or is a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class JobControl(unittest.TestCase):
    def test_kill_on_a_stopped_run_ends_it_writing_nothing(self):
        with Shell() as sh:
            pid = sh.start()
            sh.to_a_field()
            sh.stop()
            mark = sh.command("kill %1")
            self.assertTrue(sh.jobs_until(lambda: gone(pid)), "the run still there after kill %1")
            after = bytes(sh.output[mark:])
            self.assertNotIn(b"\x1b", after, "the program wrote to the shell's terminal")
            self.assertIn(b"Terminated", after)
            self.assertEqual(sh.file("cv.cfg"), read_bytes(SAMPLE))
            self.assertIsNone(sh.file("backup.cfg"))

    def test_bg_draws_nothing_until_fg(self):
        with Shell() as sh:
            # Where output mode changes from the background are let through
            # (SIGTTOU ignored), only the program itself keeps off the screen.
            sh.start(before="trap '' TTOU; ")
            sh.to_a_field()
            sh.send(b"\x7f" * 30 + b"Tea")
            sh.read_until_quiet(300)
            sh.stop()
            mark = sh.command("bg")
            self.assertTrue(sh.jobs_until(lambda: b"Stopped" in sh.output[mark:]),
                            "not waiting for the foreground")
            self.assertNotIn(b"\x1b", sh.output[mark:], "the program drew over the shell")
            sh.after(sh.command("fg"), MOODS)
            sh.read_until_quiet(300)
            sh.send(b" time\r")
            sh.read_until_quiet(300)
            mark = len(sh.output)
            sh.send(b"\x1b")
            sh.after(mark, MENU)
            sh.read_until_quiet(300)
            mark = len(sh.output)
            sh.send(b"\x1b")
            sh.after(mark, PROMPT)
            self.assertIn(b"\r\nstatus=0\r\n", sh.run_and_wait("echo status=$?"))
            self.assertIn(b"\r\nMood Tea time\r\n", sh.file("cv.cfg"))

    def test_answers_still_owed_are_not_left_for_the_shell(self):
        for name, sig in (("SIGTERM", signal.SIGTERM), ("stop", signal.SIGTSTP)):
            with self.subTest(name), Shell(typed_among=b" ") as sh:
                pid = sh.start()
                while sh.late_answer is None:
                    sh.read_until_quiet(10, limit_s=0.2)
                mark = len(sh.output)
                os.kill(pid, sig)
                # Well within the program's wait for it, but after a way
                # out that did not wait would have given the terminal back.
                time.sleep(0.1)
                os.write(sh.fd, sh.late_answer)
                sh.after(mark, PROMPT)
                # Anything left would come before the command on its line.
                self.assertIn(b"\r\nok\r\n", sh.run_and_wait("echo ok"))
                if sig != signal.SIGTSTP:
                    continue
                # The space typed among the answers is the splash's key.
                sh.after(sh.command("fg"), b"Edit Cv.cfg")
                sh.send(b"\r")
                sh.until(MENU)
                sh.read_until_quiet(300)
                mark = len(sh.output)
                sh.send(b"\x1b")
                sh.after(mark, PROMPT)
                self.assertIn(b"\r\nstatus=0\r\n", sh.run_and_wait("echo status=$?"))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]], verbosity=2)
