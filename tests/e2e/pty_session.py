"""A program in a pseudo-terminal of 80x25, fed keys, its output timed.

Shared by the terminal output and the CPU benchmarks. Standard library only.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25


def key_bytes(caps, name, keyboard_protocol=False):
    """The bytes a terminal of this description sends for a key name; with
    the progressive keyboard protocol pushed, Escape is a sequence."""
    named = {"enter": b"\r", "esc": b"\x1b[27u" if keyboard_protocol else b"\x1b",
             "bs": b"\x7f", "space": b" "}
    if name in named:
        return named[name]
    capability = {
        "up": "kcuu1", "down": "kcud1", "left": "kcub1", "right": "kcuf1",
        "pgup": "kpp", "pgdn": "knp", "del": "kdch1",
    }.get(name)
    if capability is None and name.startswith("f") and name[1:].isdigit():
        capability = "kf" + name[1:]
    if capability is not None:
        sequence = caps.string(capability)
        if not sequence:
            raise ValueError(f"the terminal description has no {capability}")
        return sequence
    if len(name) == 1:
        return name.encode()
    raise ValueError(f"unknown key {name!r}")


def resize(fd, columns, rows):
    """Gives the pty on fd a new size, as a terminal window does."""
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Session:
    """One run of argv in a fresh pty, in a scratch copy of the given files.

    The pty plays a terminal that answers the cursor position and device
    attributes requests and, with keyboard_protocol, the progressive keyboard
    protocol's query; keyboard_flags is its stack of pushed flags. With
    cursor_style (DECSCUSR's number) it answers the cursor style query too."""

    def __init__(self, argv, term, files=(), env_extra=None, keyboard_protocol=False,
                 contents=None, cursor_style=None):
        """files are (source path, name) copies; contents maps a name to the
        bytes the file is to hold."""
        self.keyboard_protocol = keyboard_protocol
        self.cursor_style = cursor_style
        self.keyboard_flags = []
        self._tail = b""  # the end of the output, where a request may be cut
        self.workdir = tempfile.mkdtemp(prefix="varnoset-bench-")
        for source, name in files:
            shutil.copyfile(source, os.path.join(self.workdir, name))
        for name, data in (contents or {}).items():
            with open(os.path.join(self.workdir, name), "wb") as f:
                f.write(data)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.workdir,
            "TERM": term,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        env.update(env_extra or {})
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                resize(0, COLUMNS, ROWS)
                os.chdir(self.workdir)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.status = None
        self.rusage = None
        self.output = bytearray()
        self.peak_kib = 0  # VmHWM: peak resident set, shared library pages included
        self.peak_anon_kib = 0  # RssAnon: the program's own memory
        self.peak_pss_kib = 0  # Pss: shared pages divided among their users
        self.bursts = []  # (first, last) times of output separated by 100 ms or more

    def read_until_quiet(self, quiet_ms, limit_s=30.0):
        """Reads until no byte came for quiet_ms. Returns (bytes, times of the
        first and last byte, or None when nothing came)."""
        chunk = bytearray()
        first = last = None
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet_ms / 1000.0)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # the child closed the terminal
                break
            if not data:
                break
            now = time.monotonic()
            if first is None:
                first = now
            if self.bursts and now - self.bursts[-1][1] < 0.1:
                self.bursts[-1][1] = now
            else:
                self.bursts.append([now, now])
            last = now
            chunk += data
            self.answer(data)
        self.output += chunk
        self.sample_memory()
        return bytes(chunk), first, last

    def answer(self, data):
        """Answers what the program asked the terminal, in order. A request
        split between two reads is answered once it is whole."""
        seen = self._tail + data
        last = 0
        for match in re.finditer(rb"\x1b\[(6n|c|\?u|>(\d*)u|<(\d*)u)|\x1bP\$q q\x1b\\", seen):
            last = match.end()
            what = match.group(1)
            if what is None:
                if self.cursor_style is not None:
                    os.write(self.fd, b"\x1bP1$r%d q\x1b\\" % self.cursor_style)
            elif what == b"6n":
                os.write(self.fd, b"\x1b[1;1R")
            elif what == b"c":
                os.write(self.fd, b"\x1b[?62;22c")
            elif not self.keyboard_protocol:
                continue
            elif what == b"?u":
                flags = self.keyboard_flags[-1] if self.keyboard_flags else 0
                os.write(self.fd, b"\x1b[?%du" % flags)
            elif what.startswith(b">"):
                self.keyboard_flags.append(int(match.group(2) or 0))
            else:
                for _ in range(int(match.group(3) or 1)):
                    if self.keyboard_flags:
                        self.keyboard_flags.pop()
        self._tail = seen[max(last, len(seen) - 8):]

    def sample_memory(self):
        """Keeps the program's peak resident set so far. Read from /proc, as
        the rusage of a child forked from this interpreter would count the
        interpreter's own pages from before the exec."""
        fields = {"VmHWM:": "peak_kib", "RssAnon:": "peak_anon_kib", "Pss:": "peak_pss_kib"}
        for name in ("status", "smaps_rollup"):
            try:
                with open(f"/proc/{self.pid}/{name}") as status:
                    for line in status:
                        parts = line.split()
                        if parts and parts[0] in fields:
                            attribute = fields[parts[0]]
                            setattr(self, attribute, max(getattr(self, attribute), int(parts[1])))
            except OSError:
                pass

    def until(self, text, limit_s=10.0, since=0):
        """Reads until text has come (after the first since bytes of the
        output); fails, showing the output's end, if not."""
        deadline = time.monotonic() + limit_s
        while text not in self.output[since:] and time.monotonic() < deadline:
            self.read_until_quiet(50, limit_s=0.5)
        if text not in self.output[since:]:
            raise AssertionError(f"{text!r} never came; output ends {bytes(self.output[-300:])!r}")

    def to_menu(self):
        """Past the splash and the start window's "Edit Cv.cfg" to the main
        menu, and until the menu is drawn whole."""
        self.until(b"press any key")
        self.send(b" ")
        self.until(b"Edit Cv.cfg")
        self.send(b"\r")
        self.until(b"F1: Edit Mood Kludges")
        self.read_until_quiet(300, limit_s=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def send(self, data):
        sent = time.monotonic()
        os.write(self.fd, data)
        return sent

    def wait(self, limit_s=30.0):
        """Waits for the child to end (killing it after limit_s) and keeps its
        exit status and resource usage."""
        deadline = time.monotonic() + limit_s
        while True:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, rusage
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                _, self.status, self.rusage = os.wait4(self.pid, 0)
                break
            # Keep the pty drained so the child can finish writing.
            if select.select([self.fd], [], [], 0.02)[0]:
                self._take_late_output()
        # What the child wrote just before it ended may still wait in the pty.
        while select.select([self.fd], [], [], 0.05)[0] and self._take_late_output():
            pass
        return os.waitstatus_to_exitcode(self.status)

    def _take_late_output(self):
        """Reads what is there while the child ends; False once it is all read."""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        self.output += data
        try:
            self.answer(data)
        except OSError:  # the child is gone and can't be answered
            pass
        return bool(data)

    def close(self):
        if self.status is None:
            self.wait(limit_s=5.0)
        try:
            os.close(self.fd)
        except OSError:
            pass
        shutil.rmtree(self.workdir, ignore_errors=True)
