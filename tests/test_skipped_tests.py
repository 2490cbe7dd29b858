"""The skip list `make test` prints, on a ctest JUnit file holding each
kind of skip and a test that skipped nothing.

    python3 test_skipped_tests.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skipped_tests  # noqa: E402

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="5">
  <testcase name="Save.Unwritable" status="notrun"><skipped message="Skipped"/>
    <system-out>[ RUN      ] Save.Unwritable
tests/test_save.cpp:190: Skipped
root writes into read-only directories;
the unprivileged test runs this as nobody
[  SKIPPED ] Save.Unwritable (0 ms)</system-out></testcase>
  <testcase name="Log.Refused" status="run"><system-out>[ RUN      ] Log.Refused
skipped an unwritable directory: permission bits do not bind root
[       OK ] Log.Refused (0 ms)</system-out></testcase>
  <testcase name="e2e.test_hostile" status="run"><system-out>test_a (__main__.H.test_a) ... ok
test_read_only (__main__.H.test_read_only) ... skipped 'root writes anywhere'
test_limits (__main__.H.test_limits)
A docstring's first line ... skipped 'no prlimit here'

OK (skipped=2)</system-out></testcase>
  <testcase name="unprivileged" status="notrun"><skipped message="Skipped"/>
    <system-out>not root: the main suite has run these as this user
</system-out></testcase>
  <testcase name="Lines.Table" status="run"><system-out>[ RUN      ] Lines.Table
0 skipped
[       OK ] Lines.Table (0 ms)</system-out></testcase>
</testsuite>
"""


class SkipList(unittest.TestCase):
    def test_every_kind_of_skip_is_named_with_its_reason(self):
        self.assertEqual(skipped_tests.skips(JUNIT), [
            ("Save.Unwritable",
             "root writes into read-only directories; the unprivileged test runs this as nobody"),
            ("Log.Refused", "skipped an unwritable directory: permission bits do not bind root"),
            ("e2e.test_hostile test_read_only", "root writes anywhere"),
            ("e2e.test_hostile test_limits", "no prlimit here"),
            ("unprivileged", "not root: the main suite has run these as this user"),
        ])


if __name__ == "__main__":
    unittest.main(verbosity=2)
