#!/usr/bin/env python3
"""CPU per key, in instructions counted by valgrind's callgrind.

The cost of one bar move (Down) in the mood editor is the difference in
total instructions between two runs whose key scripts differ only by that
key: once opening the mood editor and leaving, once the same with Down (and
once with ten Downs, for the average). Three ways:

- the headless driver (the program's own work, no terminal);
- the real binary in an 80x25 pseudo-terminal (its work plus curses' output);
- `dialog --menu` in the same pseudo-terminal, with and without Down (skipped
  when dialog is not installed).

    python3 bench/callgrind_key.py [--binary B] [--driver D] [--term T]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
# The pty session is shared with the end-to-end tests.
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import pty_session  # noqa: E402
import screen_cost  # noqa: E402

BEFORE = ["space", "enter", "f1"]
AFTER = ["esc", "esc"]
DIALOG_ITEMS = [str(x) for i in range(1, 13) for x in (i, f"Item{i}")]


def valgrind(out_file):
    return ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
            f"--log-file={out_file}.log"]


def total_instructions(out_file):
    with open(out_file) as profile:
        for line in profile:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise SystemExit(f"no instruction total in {out_file}")


def headless(driver, sample, downs):
    with tempfile.TemporaryDirectory(prefix="varnoset-bench-") as workdir:
        shutil.copyfile(sample, os.path.join(workdir, "cv.cfg"))
        out = os.path.join(workdir, "callgrind.out")
        keys = BEFORE + ["down"] * downs + AFTER
        subprocess.run(valgrind(out) + [driver] + keys, cwd=workdir, check=True,
                       stdout=subprocess.DEVNULL)
        return total_instructions(out)


def in_pty(terminal, argv, keys, files, frame_quiet_ms, key_quiet_ms):
    with tempfile.TemporaryDirectory(prefix="varnoset-bench-") as scratch:
        out = os.path.join(scratch, "callgrind.out")
        session = pty_session.Session(valgrind(out) + argv, terminal.term, files)
        try:
            session.read_until_quiet(frame_quiet_ms, limit_s=120)
            for key in keys:
                session.send(pty_session.key_bytes(terminal, key))
                session.read_until_quiet(key_quiet_ms, limit_s=120)
            session.wait(limit_s=120)
        finally:
            session.close()
        return total_instructions(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO, "build-bench", "varnoset"))
    parser.add_argument("--driver",
                        default=os.path.join(REPO, "build-bench", "bench", "varnoset_headless_driver"))
    parser.add_argument("--sample", default=os.path.join(REPO, "sample", "cv.cfg"))
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--frame-quiet-ms", type=float, default=2000.0)
    parser.add_argument("--key-quiet-ms", type=float, default=1000.0)
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: the instruction counts are skipped")
        return
    binary, driver, sample = (os.path.abspath(p) for p in (args.binary, args.driver, args.sample))
    terminal = screen_cost.Terminal(args.term)

    rows = []

    def measure(name, run):
        base, one, ten = run(0), run(1), run(10)
        rows.append((name, base, one - base, (ten - base) / 10))

    measure("varnoset, headless driver", lambda n: headless(driver, sample, n))
    files = [(sample, "cv.cfg")]
    measure(f"varnoset in a pty (TERM={args.term})",
            lambda n: in_pty(terminal, [binary], BEFORE + ["down"] * n + AFTER, files,
                             args.frame_quiet_ms, args.key_quiet_ms))
    if shutil.which("dialog"):
        dialog = [shutil.which("dialog"), "--menu", "Pick one", "0", "0", "0"] + DIALOG_ITEMS
        measure(f"dialog --menu in a pty (TERM={args.term})",
                lambda n: in_pty(terminal, dialog, ["down"] * n + ["enter"], [],
                                 args.frame_quiet_ms, args.key_quiet_ms))
    else:
        print("dialog is not installed: its figures are skipped")

    print("| run | instructions without Down | one Down | per Down, average of ten |")
    print("|---|---:|---:|---:|")
    for name, base, one, ten in rows:
        print(f"| {name} | {base:,} | {one:,} | {ten:,.0f} |")
    if len(rows) == 3:
        dialog_down = rows[2][2]
        for name, _, one, _ in rows[:2]:
            verdict = "met" if one < dialog_down / 2 else "missed"
            print(f"{name}: one Down = {one / dialog_down:.2f} x dialog's "
                  f"(target under 0.5: {verdict})")


if __name__ == "__main__":
    main()
