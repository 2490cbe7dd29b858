#!/usr/bin/env python3
"""Terminal output of Varnoset, measured through an 80x25 pseudo-terminal.

For each TERM, one scripted session on a scratch copy of the sample: the
bytes the program writes and the time it takes for the first frame and for
each key, beside the bytes physically needed for the same change of screen
(from the headless driver's screen model and the terminal description's
strings, see screen_cost.py). Also the time from a lone Escape byte to the
first byte of the reaction, the peak resident memory of the program, and the
first frame of `dialog --menu` started the same way (skipped when dialog is
not installed).

    python3 bench/terminal_output.py [--binary B] [--driver D] [--runs N]

Times are medians over the runs; byte counts are those of the first run
(the script says so when a later run wrote different counts).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
# The pty session is shared with the end-to-end tests.
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import pty_session  # noqa: E402
import screen_cost  # noqa: E402

# (label, key; None for the start). The headless driver gets the same keys.
STEPS = [
    ("first frame: splash fully drawn", None),
    ("start window (a key on the splash)", "space"),
    ("main menu picture (Enter)", "enter"),
    ("key that changes nothing (q in the menu)", "q"),
    ("open the mood editor (F1)", "f1"),
    ("bar move (Down)", "down"),
    ("open a field (Enter)", "enter"),
    ("one character typed (x)", "x"),
    ("leave the field (Escape)", "esc"),
    ("close the mood editor (Escape)", "esc"),
    ("open the echo editor (F7)", "f7"),
    ("PgDn: bar to the last row", "pgdn"),
    ("PgDn again: the list scrolls", "pgdn"),
    ("close the echo editor (Escape)", "esc"),
    ("save and leave (Escape)", "esc"),
]
ESCAPE_STEP = "close the mood editor (Escape)"
DIALOG_MENU = ["dialog", "--menu", "Pick one", "0", "0", "0",
               "1", "One", "2", "Two", "3", "Three", "4", "Four"]
RATIO_TARGET = 1.2
ESCAPE_TARGET_MS = 30.0
PROTOCOL_ESCAPE_TARGET_MS = 2.0
ESCAPE_ROUNDS = 10
MEMORY_TARGET_KIB = 3 * 1024


def classify(data):
    """Splits output bytes into text, cursor moves, colours and the rest."""
    kinds = {"text": 0, "move": 0, "colour": 0, "other": 0}
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b == 0x1B and i + 1 < n and data[i + 1] == ord("["):
            j = i + 2
            while j < n and not 0x40 <= data[j] <= 0x7E:
                j += 1
            final = chr(data[j]) if j < n else ""
            kind = "colour" if final == "m" else "move" if final in "HfGdABCD" else "other"
            kinds[kind] += j + 1 - i
            i = j + 1
        elif b == 0x1B:
            length = 3 if i + 1 < n and data[i + 1] in b"()" else 2
            kinds["other"] += length
            i += length
        elif b in (0x0D, 0x0A, 0x08):
            kinds["move"] += 1
            i += 1
        elif b in (0x0E, 0x0F) or b < 0x20:
            kinds["other"] += 1
            i += 1
        else:
            kinds["text"] += 1
            i += 1
    return kinds


def headless_screens(driver, sample, keys):
    """The screen model at each wait for a key, then the final one."""
    workdir = tempfile.mkdtemp(prefix="varnoset-bench-")
    try:
        shutil.copyfile(sample, os.path.join(workdir, "cv.cfg"))
        out = subprocess.run([driver, "--screens"] + keys, cwd=workdir, check=False,
                             capture_output=True, text=True).stdout
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    screens = []
    for line in out.splitlines():
        kind, _, column, row, shape, cells = line.split()
        raw = bytes.fromhex(cells)
        rows = [[(raw[(r * 80 + c) * 2], raw[(r * 80 + c) * 2 + 1]) for c in range(80)]
                for r in range(25)]
        screens.append((kind, rows, (int(column), int(row), int(shape))))
    return screens


def needed_bytes(terminal, driver, sample, line_drawing):
    planner = screen_cost.Planner(terminal, line_drawing)
    keys = [key for _, key in STEPS if key]
    screens = headless_screens(driver, sample, keys)
    if len(screens) != len(STEPS):
        raise SystemExit(f"headless driver gave {len(screens)} screens, wanted {len(STEPS)}")
    needed = []
    previous = None
    for kind, rows, cursor in screens:
        before, cursor_before = (previous[0], previous[1]) if previous else (None, None)
        cost = planner.change(before, rows, cursor_before, cursor)
        needed.append((cost, dict(planner.parts)))
        previous = (rows, cursor)
    return needed


def run_session(binary, sample, terminal, args):
    files = [(sample, "cv.cfg")]
    log = os.path.join(os.path.dirname(sample), "cv.log")
    if os.path.exists(log):
        files.append((log, "cv.log"))
    session = pty_session.Session([binary], terminal.term, files, args.environment)
    results = []
    try:
        data, first, last = session.read_until_quiet(args.frame_quiet_ms)
        results.append({"bytes": len(data), "ms": ms(last, session.started),
                         "first_ms": ms(first, session.started), "raw": data,
                         "first_burst_ms": ms(session.bursts[0][1], session.started)
                         if session.bursts else None})
        for label, key in STEPS[1:]:
            sent = session.send(pty_session.key_bytes(terminal, key))
            data, first, last = session.read_until_quiet(args.key_quiet_ms)
            results.append({"bytes": len(data), "ms": ms(last, sent),
                            "first_ms": ms(first, sent), "raw": data})
        session.sample_memory()
        before_end = len(session.output)
        status = session.wait()
        # What the program wrote on its way out belongs to the last key.
        results[-1]["raw"] += bytes(session.output[before_end:])
        results[-1]["bytes"] = len(results[-1]["raw"])
        rss = (session.peak_kib, session.peak_anon_kib, session.peak_pss_kib)
    finally:
        session.close()
    return results, status, rss


def escape_latency(binary, sample, terminal, protocol, rounds=ESCAPE_ROUNDS):
    """Median time from Escape to the first byte of the reaction, Escape
    closing the mood editor, in a pty that plays a terminal with or without
    the progressive keyboard protocol."""
    session = pty_session.Session([binary], terminal.term, [(sample, "cv.cfg")],
                                  keyboard_protocol=protocol)
    times = []
    try:
        session.read_until_quiet(800)
        for key in ("space", "enter"):
            session.send(pty_session.key_bytes(terminal, key))
            session.read_until_quiet(300)
        pushed = bool(session.keyboard_flags)
        escape = pty_session.key_bytes(terminal, "esc", keyboard_protocol=pushed)
        for _ in range(rounds):
            session.send(pty_session.key_bytes(terminal, "f1"))
            session.read_until_quiet(200)
            sent = session.send(escape)
            _, first, _ = session.read_until_quiet(200)
            times.append(ms(first, sent))
        session.send(escape)
        session.wait()
    finally:
        session.close()
    if protocol and not pushed:
        raise SystemExit("the program never pushed the keyboard protocol")
    return median([t for t in times if t is not None])


def run_dialog(terminal, args):
    if shutil.which("dialog") is None:
        return None
    session = pty_session.Session(DIALOG_MENU, terminal.term)
    try:
        data, first, last = session.read_until_quiet(args.frame_quiet_ms)
        frame = {"bytes": len(data), "ms": ms(last, session.started),
                 "first_ms": ms(first, session.started)}
        sent = session.send(pty_session.key_bytes(terminal, "down"))
        data, _, last = session.read_until_quiet(args.key_quiet_ms)
        frame["down_bytes"], frame["down_ms"] = len(data), ms(last, sent)
        session.sample_memory()
        session.send(b"\r")
        session.wait()
        frame["rss_kib"] = session.peak_kib
    finally:
        session.close()
    return frame


def ms(t, since):
    return None if t is None else round((t - since) * 1000.0, 2)


# A TERM may name a colour form after a colon: its settings, and the palette
# the needed bytes are counted in.
FORMS = {"truecolor": ({"COLORTERM": "truecolor"}, "direct"),
         "terminal": ({"VARNOSET_PALETTE": "terminal"}, "ansi")}


def terminal_form(spec):
    """(TERM, palette) of a --terms entry such as xterm-256color:truecolor."""
    term, _, form = spec.partition(":")
    return term, FORMS[form][1] if form else None


def form_environment(spec):
    _, _, form = spec.partition(":")
    return FORMS[form][0] if form else {}


def one_term(args):
    """Measures one TERM in this process (the terminal description is read
    once per process) and prints the figures as JSON."""
    term = args.term
    terminal = screen_cost.Terminal(*terminal_form(term))
    escapes = {name: median([escape_latency(args.binary, args.sample, terminal, protocol)
                             for _ in range(args.runs)])
               for name, protocol in (("escape_protocol_ms", True), ("escape_legacy_ms", False))}
    if args.escape_only:
        json.dump({"term": term, **escapes}, sys.stdout)
        return
    needed, needed_kinds = zip(*needed_bytes(terminal, args.driver, args.sample, False))
    needed_acs = [cost for cost, _ in needed_bytes(terminal, args.driver, args.sample, True)]
    runs, dialogs, statuses, rss = [], [], [], []
    for _ in range(args.runs):
        results, status, peak = run_session(args.binary, args.sample, terminal, args)
        runs.append(results)
        statuses.append(status)
        rss.append(peak)
        dialogs.append(run_dialog(terminal, args))
    steps = []
    for i, (label, key) in enumerate(STEPS):
        counts = [run[i]["bytes"] for run in runs]
        times = [run[i]["ms"] for run in runs if run[i]["ms"] is not None]
        firsts = [run[i]["first_ms"] for run in runs if run[i]["first_ms"] is not None]
        steps.append({
            "label": label, "key": key, "bytes": counts[0], "bytes_all_runs": counts,
            "needed": needed[i], "needed_acs": needed_acs[i], "ms": median(times), "first_ms": median(firsts),
            "kinds": classify(runs[0][i]["raw"]), "needed_kinds": needed_kinds[i],
        })
        if args.dump:
            os.makedirs(args.dump, exist_ok=True)
            with open(os.path.join(args.dump, f"{term}-{i:02d}.out"), "wb") as out:
                out.write(runs[0][i]["raw"])
    dialog = None
    if dialogs[0] is not None:
        dialog = {
            "bytes": dialogs[0]["bytes"], "ms": median([d["ms"] for d in dialogs]),
            "first_ms": median([d["first_ms"] for d in dialogs]),
            "down_bytes": dialogs[0]["down_bytes"], "rss_kib": max(d["rss_kib"] for d in dialogs),
        }
    first_burst = median([run[0]["first_burst_ms"] for run in runs if run[0]["first_burst_ms"]])
    json.dump({"term": term, "steps": steps, "first_burst_ms": first_burst,
               "anon_kib": max(r[1] for r in rss), "pss_kib": max(r[2] for r in rss), "exit_status": statuses, "rss_kib": max(r[0] for r in rss),
               "dialog": dialog, "runs": args.runs, **escapes}, sys.stdout)


def median(values):
    return round(statistics.median(values), 2) if values else None


def report(all_terms):
    failures = []
    for data in all_terms:
        term = data["term"]
        print(f"\n## TERM={term} ({data['runs']} runs, exit status {data['exit_status']})\n")
        print("| step | bytes | needed | ratio | needed with ACS | ms to last byte | ms to first byte "
              "| text/move/colour/other | needed text/move/colour/other |")
        print("|---|---:|---:|---:|---:|---:|---:|---|---|")
        for step in data["steps"]:
            ratio = step["bytes"] / step["needed"] if step["needed"] else None
            kinds = step["kinds"]
            varied = "" if len(set(step["bytes_all_runs"])) == 1 else f" (runs: {step['bytes_all_runs']})"
            print(f"| {step['label']} | {step['bytes']}{varied} | {step['needed']} | "
                  f"{'-' if ratio is None else f'{ratio:.2f}'} | {step['needed_acs']} | {fmt(step['ms'])} | "
                  f"{fmt(step['first_ms'])} | {split(kinds)} | {split(step['needed_kinds'])} |")
            if step["key"] and step["label"] != "save and leave (Escape)":
                limit = RATIO_TARGET * step["needed"]
                if step["bytes"] > limit:
                    failures.append(f"{term}: {step['label']}: {step['bytes']} bytes > "
                                    f"{RATIO_TARGET} x {step['needed']}")
        escape = next(s for s in data["steps"] if s["label"] == ESCAPE_STEP)
        print(f"\nEscape to first byte of the reaction: {fmt(escape['first_ms'])} ms "
              f"(target {ESCAPE_TARGET_MS:.0f} ms)")
        if escape["first_ms"] is None or escape["first_ms"] > ESCAPE_TARGET_MS:
            failures.append(f"{term}: Escape reaction {escape['first_ms']} ms")
        escape_figures(data, failures)
        frame = data["steps"][0]
        dialog = data["dialog"]
        if dialog:
            print(f"First frame: varnoset {fmt(frame['ms'])} ms ({frame['bytes']} bytes; its first "
                  f"burst, before the splash's tone sweep, ends at {fmt(data['first_burst_ms'])} ms), "
                  f"dialog --menu {fmt(dialog['ms'])} ms ({dialog['bytes']} bytes); "
                  f"first byte {fmt(frame['first_ms'])} ms vs {fmt(dialog['first_ms'])} ms. "
                  f"dialog's Down: {dialog['down_bytes']} bytes; dialog's peak RSS {dialog['rss_kib']} KiB")
            if frame["ms"] is None or frame["ms"] > dialog["ms"]:
                failures.append(f"{term}: first frame {frame['ms']} ms > dialog's {dialog['ms']} ms")
        else:
            print("dialog is not installed: first-frame comparison skipped")
        print(f"Peak resident memory: {data['rss_kib']} KiB (target under {MEMORY_TARGET_KIB} KiB); "
              f"of it the program's own (anonymous) {data['anon_kib']} KiB; proportional share "
              f"(PSS) {data['pss_kib']} KiB")
        if data["rss_kib"] >= MEMORY_TARGET_KIB:
            failures.append(f"{term}: peak RSS {data['rss_kib']} KiB")
    print("\nTargets missed:" if failures else "\nEvery target met.")
    for failure in failures:
        print(f"- {failure}")


def escape_figures(data, failures):
    print(f"Escape to first byte of the reaction, {ESCAPE_ROUNDS} rounds of F1 and Escape: "
          f"with the keyboard protocol {fmt(data['escape_protocol_ms'])} ms "
          f"(target {PROTOCOL_ESCAPE_TARGET_MS:.0f} ms), without "
          f"{fmt(data['escape_legacy_ms'])} ms")
    if data["escape_protocol_ms"] is None or data["escape_protocol_ms"] > PROTOCOL_ESCAPE_TARGET_MS:
        failures.append(f"{data['term']}: Escape with the protocol {data['escape_protocol_ms']} ms")


def split(kinds):
    return "/".join(str(kinds[k]) for k in ("text", "move", "colour", "other"))


def fmt(value):
    return "-" if value is None else f"{value:.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO, "build-bench", "varnoset"))
    parser.add_argument("--driver",
                        default=os.path.join(REPO, "build-bench", "bench", "varnoset_headless_driver"))
    parser.add_argument("--sample", default=os.path.join(REPO, "sample", "cv.cfg"))
    parser.add_argument("--terms", default="xterm-256color,xterm-256color:truecolor,linux",
                        help="TERMs, each with :truecolor (COLORTERM) or :terminal "
                             "(VARNOSET_PALETTE) for another colour form")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--frame-quiet-ms", type=float, default=800.0,
                        help="silence that ends the first frame (the splash sweeps tones first)")
    parser.add_argument("--key-quiet-ms", type=float, default=300.0,
                        help="silence that ends the output of a key")
    parser.add_argument("--dump", help="directory for the raw output of each step (first run)")
    parser.add_argument("--json", action="store_true", help="print the figures as JSON")
    parser.add_argument("--escape-only", action="store_true",
                        help="only the Escape latency, with and without the keyboard protocol")
    parser.add_argument("--term", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.environment = form_environment(args.term) if args.term else {}
    args.binary, args.driver, args.sample = (os.path.abspath(p) for p in
                                             (args.binary, args.driver, args.sample))
    if args.term:
        one_term(args)
        return
    all_terms = []
    for term in args.terms.split(","):
        child = [sys.executable, os.path.abspath(__file__), "--term", term,
                 "--binary", args.binary, "--driver", args.driver, "--sample", args.sample,
                 "--runs", str(args.runs), "--frame-quiet-ms", str(args.frame_quiet_ms),
                 "--key-quiet-ms", str(args.key_quiet_ms)]
        if args.escape_only:
            child.append("--escape-only")
        if args.dump:
            child += ["--dump", os.path.abspath(args.dump)]
        out = subprocess.run(child, check=True, capture_output=True, text=True).stdout
        all_terms.append(json.loads(out))
    if args.json:
        json.dump(all_terms, sys.stdout, indent=1)
    elif args.escape_only:
        failures = []
        for data in all_terms:
            print(f"TERM={data['term']}: ", end="")
            escape_figures(data, failures)
        print("\nTargets missed:" if failures else "\nEvery target met.")
        for failure in failures:
            print(f"- {failure}")
    else:
        report(all_terms)


if __name__ == "__main__":
    main()
