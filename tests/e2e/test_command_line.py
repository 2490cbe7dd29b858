"""The command line behaves like a Unix tool's: answers without touching a
file or the terminal, and refuses what it does not know."""
import os
import subprocess
import sys
import tempfile


def run(binary, *args, env=None):
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "cv.cfg"), "wb") as f:
            f.write(b"Mood a\r\n")
        result = subprocess.run([binary, *args], cwd=scratch, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=20,
                                env={**os.environ, **(env or {})})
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

    # A code page that is not one of the known: status 2, a clear line on
    # stderr, nothing touched, whichever way it was given.
    for args, env, culprit in ((("--codepage", "1251"), {}, b"'1251' in --codepage"),
                               (("--codepage=utf8",), {}, b"'utf8' in --codepage"),
                               ((), {"VARNOSET_CODEPAGE": "65001"}, b"'65001' in VARNOSET_CODEPAGE")):
        result, files = run(binary, *args, env=env)
        check(result.returncode == 2, f"{args} {env}: status {result.returncode}")
        check(b"unknown code page" in result.stderr and culprit in result.stderr
              and b"866" in result.stderr, f"{args} {env}: stderr {result.stderr!r}")
        check(result.stdout == b"" and files == ["cv.cfg"], f"{args} {env}: {result.stdout!r} {files}")

    # A code page the C library's iconv cannot open is as bad a setting: the
    # same status and nothing touched, before the terminal is.
    seam = os.path.join(os.path.dirname(os.path.abspath(binary)), "varnoset_iconv_seam.so")
    check(os.path.exists(seam), f"{seam} not built (the tests' CMake builds it)")
    asan = os.environ.get("ASAN_OPTIONS", "")
    no_iconv = {"LD_PRELOAD": seam,
                "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
    for args, env in ((("--codepage", "852"), no_iconv),
                      ((), {**no_iconv, "VARNOSET_CODEPAGE": "1125"})):
        result, files = run(binary, *args, env=env)
        page = (args[1] if args else env["VARNOSET_CODEPAGE"]).encode()
        check(result.returncode == 2, f"no iconv {args}: status {result.returncode}")
        check(result.stderr == b"varnoset: code page " + page +
              b": the C library's iconv cannot convert CP" + page + b" (Invalid argument)\n",
              f"no iconv {args}: stderr {result.stderr!r}")
        check(result.stdout == b"" and files == ["cv.cfg"], f"no iconv {args}: {result.stdout!r} {files}")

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
