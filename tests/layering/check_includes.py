"""No include runs upward: app/ over editors/, over ui/ and config/, over
console/. A unit may include its own layer and those below it.

    python3 check_includes.py <source dir>
"""

import os
import re
import sys

LAYERS = {"console": 0, "ui": 1, "config": 1, "editors": 2, "app": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.MULTILINE)


def upward_includes(root):
    found = []
    for layer, level in LAYERS.items():
        directory = os.path.join(root, layer)
        names = sorted(n for n in os.listdir(directory) if n.endswith((".cpp", ".h")))
        if not names:
            found.append(f"{layer}/ holds no sources")
        for name in names:
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                text = f.read()
            for included, path in INCLUDE.findall(text):
                if LAYERS.get(included, -1) > level:
                    found.append(f"{layer}/{name} includes {included}/{path}")
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    wrong = upward_includes(sys.argv[1])
    for line in wrong:
        print(line)
    sys.exit(1 if wrong else 0)
