"""Lists every test that was skipped, whole or in part, with its reason,
from the JUnit file ctest writes (--output-junit, each test's whole output
kept with --test-output-size-passed). `make test` prints it after the run,
so a skip is seen without `ctest -V`.

    python3 skipped_tests.py <ctest JUnit file>

What counts as a skip, by the tool that ran the test:
- GoogleTest's GTEST_SKIP: ctest marks the test not run; the reason is the
  message between the "Skipped" line and "[  SKIPPED ]".
- unittest at verbosity 2: "name (class) ... skipped 'reason'".
- a test that returns ctest's skip code (the unprivileged run): not run,
  its last line says why.
- a test that passes but leaves a case out says so in a line of its own
  that starts with "skipped".
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

UNITTEST_SKIP = re.compile(r"\.\.\. skipped '(.*)'$")
UNITTEST_NAME = re.compile(r"^(\S+) \(\S+\)")
GTEST_SKIP_LINE = re.compile(r":\d+: Skipped$")


def gtest_reason(lines):
    """The message of a GTEST_SKIP, or None."""
    for i, line in enumerate(lines):
        if GTEST_SKIP_LINE.search(line):
            message = []
            for after in lines[i + 1:]:
                if after.startswith("[  SKIPPED ]"):
                    break
                message.append(after.strip())
            return " ".join(m for m in message if m) or "(no reason given)"
    return None


def skips(junit_text):
    """(test, reason) for every skip the run's output shows, in run order."""
    found = []
    for case in ElementTree.fromstring(junit_text).iter("testcase"):
        name = case.get("name")
        lines = (case.findtext("system-out") or "").splitlines()
        if case.get("status") == "notrun":
            reason = gtest_reason(lines)
            if reason is None:
                said = [line.strip() for line in lines if line.strip()]
                reason = said[-1] if said else "(no reason given)"
            found.append((name, reason))
            continue
        previous = ""
        for line in lines:
            match = UNITTEST_SKIP.search(line)
            if match:
                # The test's name starts its line, or the line before when
                # unittest printed a docstring's first line after it.
                test = UNITTEST_NAME.match(line) or UNITTEST_NAME.match(previous)
                found.append((f"{name} {test.group(1)}" if test else name, match.group(1)))
            elif line.lower().startswith("skipped"):
                found.append((name, line.strip()))
            previous = line
    return found


def main(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            found = skips(f.read())
    except (OSError, ElementTree.ParseError) as error:
        print(f"No list of skipped tests: {path}: {error}")
        return
    if not found:
        print("\nNo test was skipped.")
        return
    print(f"\nSkipped ({len(found)}), and why:")
    for name, reason in found:
        print(f"  {name}: {reason}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
