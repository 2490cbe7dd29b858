"""The command line behaves like a Unix tool's: answers without touching a
file or the terminal, and refuses what it does not know."""
import os
import subprocess
import sys
import tempfile


def run(binary, *args):
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "cv.cfg"), "wb") as f:
            f.write(b"Mood a\r\n")
        result = subprocess.run([binary, *args], cwd=scratch, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=20)
        files = sorted(os.listdir(scratch))
    return result, files


def main(binary):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    for flag in ("--help", "-h"):
        result, files = run(binary, flag)
        check(result.returncode == 0, f"{flag}: status {result.returncode}")
        check(result.stdout.startswith(b"Usage: varnoset"), f"{flag}: stdout {result.stdout[:40]!r}")
        check(b"\x1b" not in result.stdout, f"{flag}: terminal control sequences on stdout")
        check(files == ["cv.cfg"], f"{flag}: files {files}")

    result, files = run(binary, "--version")
    check(result.returncode == 0 and result.stdout == b"varnoset 1.01\n", f"--version: {result}")

    result, files = run(binary, "--frobnicate")
    check(result.returncode == 2, f"bad argument: status {result.returncode}")
    check(b"--frobnicate" in result.stderr and b"--help" in result.stderr,
          f"bad argument: stderr {result.stderr!r}")
    check(result.stdout == b"" and files == ["cv.cfg"], f"bad argument: {result.stdout!r} {files}")

    result, files = run(binary, "--help", "--version")
    check(result.returncode == 2 and b"one option was expected" in result.stderr,
          f"two options: {result}")
    check(result.stdout == b"" and files == ["cv.cfg"], f"two options: {result.stdout!r} {files}")

    # An answer that cannot be written is an error, as in any tool.
    for flag in ("--help", "--version"):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([binary, flag], stdout=full, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=20)
        check(result.returncode == 1, f"{flag} >/dev/full: status {result.returncode}")
        check(result.stderr.startswith(b"varnoset: write error"),
              f"{flag} >/dev/full: stderr {result.stderr!r}")

    # No terminal: one line on stderr, status 1, nothing touched.
    result, files = run(binary)
    check(result.returncode == 1, f"no terminal: status {result.returncode}")
    check(result.stderr.count(b"\n") == 1, f"no terminal: stderr {result.stderr!r}")
    check(files == ["cv.cfg"], f"no terminal: files {files}")

    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main(sys.argv[1])
