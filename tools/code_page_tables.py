"""Writes the upper halves of the code pages --codepage knows, as the build
machine's iconv reads them, as C++ source: the tables of a build whose C
library has no iconv (the Windows one).

    python3 code_page_tables.py <source dir> <output .cpp>

The code pages are the ones console/code_page.cpp lists. iconv is called
through the C library itself, as the Linux program calls it.
"""

import ctypes
import ctypes.util
import os
import re
import sys


def known_code_pages(source_dir):
    with open(os.path.join(source_dir, "console", "code_page.cpp"), encoding="utf-8") as f:
        text = f.read()
    listed = re.search(r"codePages\s*=\s*\{([0-9,\s]+)\}", text)
    if not listed:
        sys.exit("code_page_tables.py: no code page list in console/code_page.cpp")
    return [int(n) for n in listed.group(1).replace(",", " ").split()]


def c_library():
    libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t)]
    libc.iconv_close.argtypes = [ctypes.c_void_p]
    return libc


def upper_half(libc, number):
    converter = libc.iconv_open(b"UTF-32LE", f"CP{number}".encode())
    if converter in (None, ctypes.c_void_p(-1).value):
        sys.exit(f"code_page_tables.py: this machine's iconv cannot convert CP{number} (Debian: libc6)")
    table = []
    for byte in range(128, 256):
        source = ctypes.create_string_buffer(bytes([byte]), 1)
        out = ctypes.create_string_buffer(8)
        in_at = ctypes.c_char_p(ctypes.addressof(source))
        in_left = ctypes.c_size_t(1)
        out_at = ctypes.c_char_p(ctypes.addressof(out))
        out_left = ctypes.c_size_t(8)
        libc.iconv(converter, None, None, None, None)
        done = libc.iconv(converter, ctypes.byref(in_at), ctypes.byref(in_left),
                          ctypes.byref(out_at), ctypes.byref(out_left))
        mapped = done != ctypes.c_size_t(-1).value and in_left.value == 0 and out_left.value == 4
        table.append(int.from_bytes(out.raw[:4], "little") if mapped else 0)
    libc.iconv_close(converter)
    return table


def source(tables):
    lines = [
        "// Made by tools/code_page_tables.py from the build machine's iconv.",
        '#include "console/code_page_tables.h"',
        "",
        "namespace {",
        f"constexpr std::array<GeneratedCodePage, {len(tables)}> pages = {{{{",
    ]
    for number, table in tables:
        lines.append(f"    {{{number}, {{{{")
        for at in range(0, 128, 8):
            lines.append("        " + " ".join(f"0x{cp:04X}," for cp in table[at:at + 8]))
        lines.append("    }}},")
    lines += [
        "}};",
        "}  // namespace",
        "",
        "std::span<const GeneratedCodePage> generatedCodePages() {",
        "    return pages;",
        "}",
        "",
    ]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    libc = c_library()
    tables = [(n, upper_half(libc, n)) for n in known_code_pages(sys.argv[1])]
    text = source(tables)
    # Written only when it changed, so a reconfigure rebuilds nothing.
    try:
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
