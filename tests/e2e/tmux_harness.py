"""Drives the built program in a private tmux server, for end-to-end tests.

    with Session(program, files={"cv.cfg": sample_bytes}) as s:
        s.wait_for_text("Edit Cv.cfg")
        s.send("Enter")
        status = s.wait_for_exit()

Each session gets its own scratch directory and its own tmux server (-L with
a unique name), so tests never touch the user's tmux and can run side by side.
The server is killed when the session closes, whatever happened.
"""

import fcntl
import os
import pty
import re
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import uuid

WIDTH, HEIGHT = 80, 25

# tmux key names for the keys the program uses. send() also takes tmux's
# modifier forms ("C-c", "M-1", "S-F1") as keys; any other string is text.
KEY_NAMES = {
    "Enter": "Enter",
    "Escape": "Escape",
    "Esc": "Escape",
    "Tab": "Tab",
    "BSpace": "BSpace",
    "Backspace": "BSpace",
    "Up": "Up",
    "Down": "Down",
    "Left": "Left",
    "Right": "Right",
    "PgUp": "PPage",
    "PageUp": "PPage",
    "PgDn": "NPage",
    "PageDown": "NPage",
    "Del": "DC",
    "Delete": "DC",
    "Home": "Home",
    "End": "End",
    **{f"F{n}": f"F{n}" for n in range(1, 13)},
}

MODIFIED_KEY = re.compile(r"^(?:[CMS]-)+\S+$")

# The program reads Escape followed within its Escape delay (25 ms) by another byte as the start
# of a sequence (or Alt+key); keys sent after an Escape wait this long.
ESCAPE_GAP = 0.12


class HarnessError(AssertionError):
    pass


def require_tool(tool, package):
    """A test that needs a missing tool fails, naming the Debian package."""
    if shutil.which(tool) is None:
        raise HarnessError(f"{tool} is not installed (Debian: {package})")


class Key:
    """A named key, for send(): Key("Enter"). Strings are sent as literal text."""

    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return f"Key({self.name!r})"


class Session:
    def __init__(
        self,
        program,
        files=None,
        args=(),
        term="tmux-256color",
        default_terminal="tmux-256color",
        env=None,
        width=WIDTH,
        height=HEIGHT,
        locale="C.UTF-8",
        job_control=False,
        keep_dir=False,
        mouse=False,
    ):
        """Starts program in a fresh scratch directory holding files
        (name -> bytes or str). term is the program's TERM (None: whatever
        default-terminal gives); env adds or overrides variables.

        With job_control the program runs as a job of a job-control shell,
        so Ctrl-Z really stops it (in the shell's own process group the
        kernel discards stop signals); see wait_for_stopped() and resume().

        With mouse, tmux handles the mouse of an attached Client and passes
        clicks on to the program where it asked for them."""
        require_tool("tmux", "tmux")
        self.program = os.path.abspath(program)
        self.dir = tempfile.mkdtemp(prefix="varnoset-e2e-")
        self.keep_dir = keep_dir
        self.socket = "varnoset-" + uuid.uuid4().hex[:12]
        self.session = "t"
        self._last_escape = 0.0
        self._control = os.path.join(self.dir, ".harness")
        os.mkdir(self._control)
        for name, content in (files or {}).items():
            path = os.path.join(self.dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content.encode() if isinstance(content, str) else content)

        conf = os.path.join(self._control, "tmux.conf")
        with open(conf, "w") as f:
            f.write(
                "set -g status off\n"
                "set -g escape-time 0\n"
                "set -g history-limit 0\n"
                "set -g remain-on-exit off\n"
                f'set -g default-terminal "{default_terminal}"\n'
                + ("set -g mouse on\n" if mouse else "")
            )
        self._env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self._env.update({"LC_ALL": locale, "LANG": locale})

        # The colour form follows TERM alone unless a test says otherwise:
        # empty is as good as unset for each of these.
        program_env = {"LC_ALL": locale, "LANG": locale, "COLORTERM": "", "NO_COLOR": "",
                       "VARNOSET_PALETTE": "", "XTERM_VERSION": ""}
        if term is not None:
            program_env["TERM"] = term
        program_env.update(env or {})
        q = shlex.quote
        c = self._control
        inner = "echo $$ > {pid}.tmp && mv {pid}.tmp {pid}; exec env {env} {prog} {args}".format(
            pid=q(os.path.join(c, "pid")),
            env=" ".join(q(f"{k}={v}") for k, v in program_env.items()),
            prog=q(self.program),
            args=" ".join(q(a) for a in args),
        )
        # The shell outlives the program so the pane (and what the program
        # left on it) stays to be captured; the terminal modes are recorded
        # before and after to check the program gave them back.
        run = "sh -c {inner}; status=$?; ".format(inner=q(inner))
        if job_control:
            # 148 = 128 + SIGTSTP: the job stopped. Record the terminal as the
            # program left it, then wait for resume() and bring it back.
            run = (
                "set -m; " + run + "while [ $status -eq 148 ]; do "
                "stty -g > {c}/stty-stopped; : > {c}/stopped; "
                "while [ ! -e {c}/continue ]; do sleep 0.02; done; "
                "rm -f {c}/continue {c}/stopped; fg > /dev/null; status=$?; done; "
            ).format(c=q(c))
        # Ctrl-C and Ctrl-\ signal the whole foreground group, this shell
        # included; a trap (not "ignore", which the program would inherit)
        # keeps it alive to report the program's status.
        outer = (
            "trap : INT QUIT; cd {dir} || exit 1; stty -g > {c}/stty-before; {run}"
            "stty -g > {c}/stty-after; echo $status > {c}/status.tmp && mv {c}/status.tmp {c}/status; "
            "exec sleep 100000"
        ).format(dir=q(self.dir), c=q(c), run=run)
        try:
            self.tmux(
                "-f", conf, "new-session", "-d", "-s", self.session,
                "-x", str(width), "-y", str(height), "sh", "-c", outer,
            )
            self.pid = int(self._wait_for_file("pid", 10))
        except BaseException:
            self.close()
            raise

    # -- plumbing ---------------------------------------------------------

    def tmux(self, *args, check=True):
        result = subprocess.run(
            ["tmux", "-u", "-L", self.socket, *args],
            env=self._env,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=20,
        )
        if check and result.returncode != 0:
            raise HarnessError(
                f"tmux {' '.join(args)} failed: {result.stderr.decode(errors='replace')}"
            )
        return result.stdout.decode("utf-8", errors="replace")

    def _wait_for_file(self, name, timeout):
        path = os.path.join(self._control, name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    return f.read().strip()
            time.sleep(0.01)
        raise HarnessError(f"{name} did not appear within {timeout}s; screen:\n{self.safe_capture()}")

    def close(self):
        subprocess.run(
            ["tmux", "-L", self.socket, "kill-server"],
            env=self._env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        if not self.keep_dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- input ------------------------------------------------------------

    def send(self, *keys):
        """Sends keys in order: Key("F1"), a name from KEY_NAMES or a modified
        key such as "C-c" is that key; any other string is typed literally."""
        for key in keys:
            if isinstance(key, Key):
                name = key.name
            elif key in KEY_NAMES or MODIFIED_KEY.match(key):
                name = key
            else:
                name = None
            self._escape_gap()
            if name is None:
                self.tmux("send-keys", "-t", self.session, "-l", key)
            else:
                self.tmux("send-keys", "-t", self.session, KEY_NAMES.get(name, name))
                if KEY_NAMES.get(name) == "Escape":
                    self._last_escape = time.monotonic()

    def send_text(self, text):
        """Types text literally, even if it looks like a key name."""
        self._escape_gap()
        self.tmux("send-keys", "-t", self.session, "-l", text)

    def send_bytes(self, data):
        """Sends raw bytes, e.g. another terminal's sequence for a key."""
        self._escape_gap()
        self.tmux("send-keys", "-t", self.session, "-H", *(f"{b:02x}" for b in data))
        if data.endswith(b"\x1b"):
            self._last_escape = time.monotonic()

    def _escape_gap(self):
        wait = self._last_escape + ESCAPE_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)

    # -- output -----------------------------------------------------------

    def capture(self, colours=False):
        """The pane as a list of lines (trailing blanks trimmed by tmux);
        with colours, the lines hold the SGR sequences as well."""
        args = ["capture-pane", "-p", "-t", self.session]
        if colours:
            args.append("-e")
        return self.tmux(*args).split("\n")[:-1]

    def screen(self, colours=False):
        return "\n".join(self.capture(colours))

    def safe_capture(self):
        try:
            return self.screen()
        except Exception as error:  # the server may be gone
            return f"(no capture: {error})"

    def row(self, number):
        """Row number (1-based) of the pane."""
        lines = self.capture()
        return lines[number - 1] if number <= len(lines) else ""

    def pane(self, fmt):
        """A tmux format for the pane, e.g. "#{cursor_flag}"."""
        return self.tmux("display-message", "-p", "-t", self.session, fmt).strip()

    def wait_for(self, predicate, timeout=10, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise HarnessError(f"timed out after {timeout}s waiting for {what}; screen:\n{screen}")
            time.sleep(0.02)

    def wait_for_text(self, text, timeout=10):
        """Waits until text (a string, or a compiled regex) is on the screen."""
        if isinstance(text, re.Pattern):
            return self.wait_for(lambda s: text.search(s), timeout, repr(text.pattern))
        return self.wait_for(lambda s: text in s, timeout, repr(text))

    def wait_for_stable(self, quiet=0.3, timeout=10):
        """Waits until the screen has not changed for quiet seconds."""
        deadline = time.monotonic() + timeout
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            screen = self.screen(colours=True)
            if screen != last:
                last, since = screen, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return self.screen()
            time.sleep(0.02)
        raise HarnessError(f"screen never settled; screen:\n{self.screen()}")

    # -- the process ------------------------------------------------------

    def exited(self):
        return os.path.exists(os.path.join(self._control, "status"))

    def wait_for_exit(self, timeout=10):
        """The program's exit status (128 + n when killed by signal n)."""
        return int(self._wait_for_file("status", timeout))

    def stty_before(self):
        with open(os.path.join(self._control, "stty-before")) as f:
            return f.read().strip()

    def stty_after(self):
        with open(os.path.join(self._control, "stty-after")) as f:
            return f.read().strip()

    def wait_for_stopped(self, timeout=10):
        """Waits (job_control only) until the program has stopped and the shell
        has the terminal; returns the terminal modes at that moment."""
        self._wait_for_file("stopped", timeout)
        with open(os.path.join(self._control, "stty-stopped")) as f:
            return f.read().strip()

    def resume(self):
        """Lets the shell put the stopped program back in the foreground."""
        open(os.path.join(self._control, "continue"), "w").close()
        self.wait_for(
            lambda _: not os.path.exists(os.path.join(self._control, "stopped")),
            10,
            "the program to be resumed",
        )

    def kill(self, sig=signal.SIGTERM):
        os.kill(self.pid, sig)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", self.session, "-x", str(width), "-y", str(height))
        self.wait_for(
            lambda _: self.pane("#{pane_width}x#{pane_height}") == f"{width}x{height}",
            5,
            f"the pane to become {width}x{height}",
        )

    # -- files ------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self):
        """Names in the scratch directory (the harness's own excluded)."""
        return sorted(n for n in os.listdir(self.dir) if n != ".harness")

    def paste(self, text):
        """Pastes text with tmux's own paste buffer, bracketed where the
        program asked for that."""
        self.tmux("set-buffer", "-b", "harness", "--", text)
        self.tmux("paste-buffer", "-p", "-r", "-b", "harness", "-t", self.session)


class Client:
    """A tmux client attached in a pty of its own that plays an xterm: what
    a user's terminal sends goes through tmux's own handling, mouse reports
    included (start the Session with mouse=True)."""

    def __init__(self, session, term="xterm-256color"):
        env = dict(session._env, TERM=term)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", HEIGHT, WIDTH, 0, 0))
                os.execvpe("tmux", ["tmux", "-u", "-L", session.socket, "attach", "-t",
                                    session.session], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        # tmux blocks once the pty is full: keep it drained.
        self._reader = threading.Thread(target=self._drain, daemon=True)
        self._reader.start()
        deadline = time.monotonic() + 10
        # tmux asks the client's terminal for its mouse reports once attached.
        while b"\x1b[?1006h" not in self.output:
            if time.monotonic() > deadline:
                raise HarnessError("the client never turned its mouse reports on")
            time.sleep(0.02)

    def _drain(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def click(self, column, row):
        """A press and release of the first button on a cell (1-based)."""
        os.write(self.fd, f"\x1b[<0;{column};{row}M\x1b[<0;{column};{row}m".encode())

    def wheel(self, down, column=40, row=12):
        os.write(self.fd, f"\x1b[<{65 if down else 64};{column};{row}M".encode())

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        try:
            os.close(self.fd)
        except OSError:
            pass


START_WINDOW = "Edit Cv.cfg"
MAIN_MENU = "F1: Edit Mood Kludges"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def press_until(s, pattern, timeout=10):
    """Passes a splash, if there is one, with any key until pattern shows."""
    deadline = time.monotonic() + timeout
    while not re.search(pattern, s.screen()):
        if time.monotonic() > deadline:
            raise AssertionError(f"{pattern!r} never shown; screen:\n" + s.screen())
        s.wait_for_stable(quiet=0.2)
        if not re.search(pattern, s.screen()):
            s.send(" ")
            time.sleep(0.1)
    return s.wait_for_stable(quiet=0.1)


def reach_start_window(s):
    return press_until(s, re.escape(START_WINDOW))


def reach_main_menu(s):
    """From the start of a run through the start window's "Edit Cv.cfg"."""
    reach_start_window(s)
    s.send("Enter")
    s.wait_for_text(MAIN_MENU)
    return s.wait_for_stable(quiet=0.2)


def quit_from_editor(s):
    """Escape out of an editor, then out of the main menu (which saves);
    the program's exit status."""
    s.send("Escape")
    s.wait_for_text(MAIN_MENU)
    s.send("Escape")
    return s.wait_for_exit()
