"""The layering check itself, on small trees: each include it must refuse,
and the ones it must let through.

    python3 test_check_includes.py
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

LAYERS = [*check_includes.LAYERS, check_includes.TERMINAL]


def tree(root, includes):
    """One source in each layer; includes maps a unit to the paths it includes."""
    for layer in LAYERS:
        os.makedirs(os.path.join(root, layer))
        with open(os.path.join(root, layer, "unit.h"), "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
    for unit, paths in includes.items():
        with open(os.path.join(root, unit), "a", encoding="utf-8") as f:
            f.writelines(f'#include "{path}"\n' for path in paths)


def wrong(includes, allowed=frozenset()):
    with tempfile.TemporaryDirectory() as root:
        tree(root, includes)
        return check_includes.wrong_includes(root, set(allowed))


class Refused(unittest.TestCase):
    def test_each_wrong_include_is_named(self):
        cases = [
            ("config/unit.h", "ui/unit.h"),
            ("console/unit.h", "config/unit.h"),
            ("ui/unit.h", "editors/unit.h"),
            ("editors/unit.h", "app/unit.h"),
            ("console/unit.h", "terminal/unit.h"),
            ("ui/unit.h", "terminal/unit.h"),
            ("editors/unit.h", "terminal/unit.h"),
            ("app/main_flow.cpp", "terminal/unit.h"),
            ("app/main.cpp", "terminal/unit.h"),
            ("terminal/unit.h", "config/unit.h"),
            ("terminal/unit.h", "ui/unit.h"),
            ("terminal/unit.h", "app/unit.h"),
        ]
        for unit, path in cases:
            with self.subTest(unit=unit, path=path):
                self.assertEqual(wrong({unit: [path]}), [f"{unit} includes {path}"])

    def test_an_include_written_another_way_is_the_same_include(self):
        # Both compile: the tree's top is on the include path, and a quoted
        # include is looked for beside the unit first.
        cases = [
            ("ui/unit.h", "#include <terminal/unit.h>", "terminal/unit.h"),
            ("ui/unit.h", '#include "../terminal/unit.h"', "terminal/unit.h"),
            ("config/unit.h", '#include "../ui/unit.h"', "ui/unit.h"),
            ("console/unit.h", "#include <config/unit.h>", "config/unit.h"),
            ("editors/unit.h", '#include "./../app/unit.h"', "app/unit.h"),
        ]
        for unit, line, path in cases:
            with self.subTest(unit=unit, line=line):
                with tempfile.TemporaryDirectory() as root:
                    tree(root, {})
                    with open(os.path.join(root, unit), "a", encoding="utf-8") as f:
                        f.write(line + "\n")
                    self.assertEqual(check_includes.wrong_includes(root, set()), [f"{unit} includes {path}"])

    def test_an_empty_layer_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, {})
            os.remove(os.path.join(root, "terminal", "unit.h"))
            self.assertEqual(check_includes.wrong_includes(root, set()), ["terminal/ holds no sources"])

    def test_an_allowance_no_longer_needed_is_named(self):
        allowed = {("config/unit.h", "ui/unit.h")}
        self.assertEqual(wrong({}, allowed), ["config/unit.h no longer includes ui/unit.h: drop it from ALLOWED"])
        self.assertEqual(wrong({"config/unit.h": ["ui/unit.h"]}, allowed), [])


class LetThrough(unittest.TestCase):
    def test_includes_downward_and_within_a_layer(self):
        includes = {
            "config/unit.h": ["console/unit.h", "config/other.h"],
            "ui/unit.h": ["config/unit.h", "console/unit.h"],
            "editors/unit.h": ["ui/unit.h", "config/unit.h"],
            "app/unit.h": ["editors/unit.h", "ui/unit.h", "console/unit.h"],
            "terminal/unit.h": ["console/unit.h", "terminal/other.h"],
            "app/platform_backend.h": ["terminal/unit.h", "app/unit.h"],
        }
        self.assertEqual(wrong(includes), [])

    def test_system_and_unknown_directories_are_not_layers(self):
        with tempfile.TemporaryDirectory() as root:
            tree(root, {"console/unit.h": ["gtest/gtest.h"]})
            with open(os.path.join(root, "console", "unit.h"), "a", encoding="utf-8") as f:
                f.write("#include <curses.h>\n#include <sys/stat.h>\n#include \"other.h\"\n")
            with open(os.path.join(root, "terminal", "unit.h"), "a", encoding="utf-8") as f:
                f.write("#include <sys/ioctl.h>\n")
            self.assertEqual(check_includes.wrong_includes(root, set()), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
