"""No include runs upward: app/ over editors/, over ui/, over config/, over
console/. A unit may include its own layer and those below it. terminal/
stands beside that chain over console/ alone, windows_console/ over console/
and terminal/, and of the program only app/platform_backend.h includes
them: everything else reaches the screen and the keys through the console.

    python3 check_includes.py <source dir>
"""

import os
import re
import sys

LAYERS = {"console": 0, "config": 1, "ui": 2, "editors": 3, "app": 4}
# The backends, what each may include, and the one unit that may include them.
TERMINAL = "terminal"
WINDOWS_CONSOLE = "windows_console"
BACKEND_BASES = {TERMINAL: {"console", TERMINAL}, WINDOWS_CONSOLE: {"console", TERMINAL, WINDOWS_CONSOLE}}
BACKEND_USER = "app/platform_backend.h"
# Includes still allowed against the order, each until its unit drops it
# (none today).
ALLOWED = set()
# Quoted or in angle brackets: both find a layer through the include path.
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)


def included_layer(layer, path):
    """The directory and the rest of an included path, one written relative to
    the unit ("../ui/window.h") as seen from the tree's top."""
    if path.startswith("."):
        path = os.path.normpath(os.path.join(layer, path))
    directory, _, rest = path.partition("/")
    return (directory, rest) if rest else (None, path)


def may_include(unit, layer, included):
    if layer in BACKEND_BASES:
        return included in BACKEND_BASES[layer] or included not in [*LAYERS, *BACKEND_BASES]
    if included in BACKEND_BASES:
        return unit == BACKEND_USER
    return LAYERS.get(included, -1) <= LAYERS[layer]


def wrong_includes(root, allowed=ALLOWED):
    found = []
    allowed_seen = set()
    for layer in [*LAYERS, *BACKEND_BASES]:
        directory = os.path.join(root, layer)
        # The Windows console is optional in a tree.
        if layer == WINDOWS_CONSOLE and not os.path.isdir(directory):
            continue
        names = sorted(n for n in os.listdir(directory) if n.endswith((".cpp", ".h")))
        if not names:
            found.append(f"{layer}/ holds no sources")
        for name in names:
            unit = f"{layer}/{name}"
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                text = f.read()
            for written in INCLUDE.findall(text):
                included, path = included_layer(layer, written)
                if included is None or may_include(unit, layer, included):
                    continue
                if (unit, f"{included}/{path}") in allowed:
                    allowed_seen.add((unit, f"{included}/{path}"))
                    continue
                found.append(f"{unit} includes {included}/{path}")
    # An allowance outlived: drop it so the include cannot come back unseen.
    for unit, path in sorted(allowed - allowed_seen):
        found.append(f"{unit} no longer includes {path}: drop it from ALLOWED")
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    wrong = wrong_includes(sys.argv[1])
    for line in wrong:
        print(line)
    sys.exit(1 if wrong else 0)
