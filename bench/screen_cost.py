"""The bytes physically needed to turn one 80x25 screen into another.

Screens are code page 437 cells (character, attribute) as the program keeps
them. The cost uses the terminal description's own strings: the changed cells
are written in row order with the cheapest cursor move before each run
(absolute, relative, or rewriting the cells in between when they already
look right), the fewest colour changes, blank runs by erase where that is
shorter, and line drawing through the alternate character set where that is
shorter. The terminal state (cursor, colours) carries over from one change to
the next, as a program that remembers what it sent would have it.

The terminal description is read once per process (curses.setupterm cannot
be repeated), so one process works for one TERM.
"""

import curses
import functools
import os
import re

COLUMNS, ROWS = 80, 25

# DOS colour numbers to the ANSI order of setaf/setab.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
# The DOS colours as the nearest entries of the 256-colour table, and exactly.
TABLE = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
PLAIN_SGR = re.compile(rb"\x1b\[([0-9;]*)m\Z")


def joined_length(texts):
    """Bytes of the settings sent one after another, each plain SGR sequence
    joined into the one before it (Escape [ a ; b m), as the program does."""
    out = b""
    for text in texts:
        if not text:
            continue
        match = PLAIN_SGR.match(text)
        start = out.rfind(b"\x1b")
        tail = PLAIN_SGR.match(out[start:]) if start >= 0 else None
        if match and tail:
            joined = (tail.group(1) or b"0") + b";" + (match.group(1) or b"0")
            out = out[:start] + b"\x1b[" + joined + b"m"
        else:
            out += text
    return len(out)


# Code page 437 as the screen shows it: 0 blank, 1-31 and 127 the symbols.
LOW_GLYPHS = (
    " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)

# The alternate character set's line drawing, by the VT100 letter in acsc.
ACS_GLYPHS = {
    "q": "\u2500", "x": "\u2502", "l": "\u250c", "k": "\u2510", "m": "\u2514", "j": "\u2518",
    "t": "\u251c", "u": "\u2524", "v": "\u2534", "w": "\u252c", "n": "\u253c", "a": "\u2592",
    "0": "\u2588", "f": "\u00b0", "g": "\u00b1", "~": "\u00b7", "y": "\u2264", "z": "\u2265",
    "{": "\u03c0", "}": "\u00a3",
}


def glyph(byte):
    if byte < 32:
        return LOW_GLYPHS[byte]
    if byte == 127:
        return "\u2302"
    if byte < 128:
        return chr(byte)
    return bytes([byte]).decode("cp437")


def is_blank(byte):
    return byte in (0x00, 0x20, 0xFF)


class Terminal:
    """The strings of one terminal description and what they cost."""

    def __init__(self, term, palette=None):
        """palette: "table", "direct" or "ansi" (the terminal's own), as the
        program draws; None for what a TERM of this many colours gets."""
        fd = os.open(os.devnull, os.O_WRONLY)
        try:
            curses.setupterm(term, fd)
        finally:
            os.close(fd)
        self.term = term
        self.colours = curses.tigetnum("colors")
        self.palette = palette or ("table" if self.colours >= 256 else "ansi")
        self.bce = curses.tigetflag("bce") > 0
        acsc = self.string("acsc")
        # The byte sent in the alternate set for each code page 437 byte.
        self.acs = {}
        by_glyph = {glyph(b): b for b in range(256)}
        if self.string("smacs") and self.string("rmacs") and acsc:
            pairs = acsc.decode("latin-1")
            for i in range(0, len(pairs) - 1, 2):
                shown = ACS_GLYPHS.get(pairs[i])
                if shown in by_glyph:
                    self.acs[by_glyph[shown]] = pairs[i + 1]

    @staticmethod
    def string(name):
        return curses.tigetstr(name)

    @functools.lru_cache(maxsize=None)
    def cost(self, name, *args):
        """Length of the capability with its arguments; None if absent."""
        text = self.string(name)
        if not text:
            return None
        if args:
            text = curses.tparm(text, *args)
        return len(text)

    def times(self, name, n):
        """Length of a one-step capability repeated n times; None if absent."""
        one = self.cost(name)
        return one * n if one else None

    @functools.lru_cache(maxsize=None)
    def setting(self, foreground, dos_colour):
        """The bytes that set a DOS colour as foreground or background."""
        if self.palette == "table":
            return b"\x1b[%d;5;%dm" % (38 if foreground else 48, TABLE[dos_colour])
        if self.palette == "direct":
            rgb = RGB[dos_colour]
            return b"\x1b[%d;2;%d;%d;%dm" % (38 if foreground else 48, rgb >> 16,
                                               (rgb >> 8) & 255, rgb & 255)
        base = ANSI[dos_colour & 7]
        if foreground and self.colours >= 16 and dos_colour & 8:
            base += 8
        return curses.tparm(self.string("setaf" if foreground else "setab"), base)

    def colour(self, dos_colour):
        """(setting, bold) for a DOS foreground colour."""
        bright = bool(dos_colour & 8)
        bold = bright and self.palette == "ansi" and self.colours < 16
        return self.setting(True, dos_colour & (7 if bold else 15)), bold


INF = float("inf")


class Pen:
    """What the terminal is set to: cursor, colours, attributes, charset.
    None means not known."""

    def __init__(self):
        self.pos = None  # (row, column), 0-based
        self.fg = None
        self.bg = None
        self.bold = None
        self.blink = None
        self.acs = None

    def copy(self):
        other = Pen()
        other.__dict__.update(self.__dict__)
        return other


class Planner:
    """Counts the bytes of the cheapest plain drawing of each change."""

    def __init__(self, terminal, line_drawing=True):
        """line_drawing: whether box characters may go through the
        alternate character set instead of UTF-8."""
        self.t = terminal
        self.pen = Pen()
        self.line_drawing = line_drawing
        self.acs = terminal.acs if line_drawing else {}
        # The last change's bytes by kind: text, move, colour, other.
        self.parts = dict.fromkeys(("text", "move", "colour", "other"), 0)

    # ----- colours -----
    def _want(self, byte, attribute):
        """(fg, bg, bold, blink) wanted for a cell; None where it does not
        show (a blank shows only its background)."""
        bg = self.t.setting(False, (attribute >> 4) & 7)
        if is_blank(byte):
            return None, bg, None, None
        fg, bold = self.t.colour(attribute & 15)
        return fg, bg, bold, bool(attribute & 0x80)

    def _set_colours(self, want):
        fg, bg, bold, blink = want
        t, pen = self.t, self.pen
        # Either add to what is set, or reset everything and set it anew.
        adding = []
        if fg is not None and pen.fg != fg:
            adding.append(fg)
        if pen.bg != bg:
            adding.append(bg)
        add = 0
        for flag, name, wanted in ((pen.bold, "bold", bold), (pen.blink, "blink", blink)):
            if wanted is True and flag is not True:
                adding.append(t.string(name))
            elif wanted is False and flag is not False:
                add = INF  # only the reset turns an attribute off
        add += joined_length(adding)
        resetting = [t.string("sgr0")] + ([fg] if fg is not None else []) + [bg]
        resetting += [t.string("bold")] if bold else []
        resetting += [t.string("blink")] if blink else []
        reset = joined_length(resetting)
        self.parts["colour"] += min(add, reset)
        if add <= reset:
            if fg is not None:
                pen.fg = fg
            pen.bg = bg
            if bold is not None:
                pen.bold = bold
            if blink is not None:
                pen.blink = blink
            return add
        pen.fg, pen.bg, pen.bold, pen.blink, pen.acs = fg, bg, bool(bold), bool(blink), False
        return reset

    # ----- characters -----
    def _char_cost(self, byte, in_acs):
        """Bytes for one character with the charset as given; None if the
        character cannot be shown in that charset."""
        if is_blank(byte):
            return 1
        if in_acs:
            return 1 if byte in self.acs else None
        return len(glyph(byte).encode("utf-8"))

    def _put(self, byte, acs_run):
        """Writes one character; acs_run is how many line-drawing characters
        follow in a row (this one included), to decide on the charset."""
        t, pen = self.t, self.pen
        cost = 0
        if is_blank(byte):
            return 1
        if byte in self.acs:
            if pen.acs is not True:
                switch = t.cost("smacs") + t.cost("rmacs")
                if switch + acs_run < 3 * acs_run:
                    pen.acs = True
                    return t.cost("smacs") + 1
                if pen.acs is None:
                    cost += t.cost("rmacs")
                    pen.acs = False
                return cost + len(glyph(byte).encode("utf-8"))
            return 1
        if pen.acs is not False:
            cost += t.cost("rmacs")
            pen.acs = False
        return cost + len(glyph(byte).encode("utf-8"))

    # ----- cursor -----
    def _looks_same(self, byte, attribute):
        fg, bg, bold, blink = self._want(byte, attribute)
        pen = self.pen
        if pen.bg != bg:
            return False
        if fg is None:
            return True
        return (pen.fg, pen.bold, pen.blink) == (fg, bold, blink)

    def _horizontal(self, row, cells, c0, c):
        t = self.t
        if c == c0:
            return 0
        options = [t.cost("hpa", c)]
        n = c - c0
        if n > 0:
            options += [t.cost("cuf", n), t.times("cuf1", n)]
            # Writing the cells in between again, when they already look right.
            rewrite = 0
            for x in range(c0, c):
                byte, attribute = cells[x]
                char = self._char_cost(byte, self.pen.acs is True)
                if char is None or not self._looks_same(byte, attribute):
                    rewrite = None
                    break
                rewrite += char
            options.append(rewrite)
        else:
            options += [t.cost("cub", -n), t.times("cub1", -n)]
            options.append(t.cost("cr") + self._horizontal(row, cells, 0, c) if c else t.cost("cr"))
        return min(o for o in options if o is not None)

    def _move(self, row, column, cells):
        t, pos = self.t, self.pen.pos
        options = [t.cost("cup", row, column)]
        if row == 0 and column == 0 and t.cost("home"):
            options.append(t.cost("home"))
        if pos is not None:
            r0, c0 = pos
            down, up = row - r0, r0 - row
            vertical = [0] if row == r0 else [t.cost("vpa", row)]
            if down > 0:
                vertical += [t.cost("cud", down), t.times("cud1", down)]
            if up > 0:
                vertical += [t.cost("cuu", up), t.times("cuu1", up)]
            vertical = min(v for v in vertical if v is not None)
            if row == r0:
                options.append(self._horizontal(row, cells, c0, column))
            else:
                # The cells in between are not on this row: move only.
                options.append(vertical + self._plain_horizontal(c0, column))
            if down > 0 and t.times("cud1", down):
                options.append(t.cost("cr") + t.times("cud1", down) + self._plain_horizontal(0, column))
        self.pen.pos = (row, column)
        spent = min(o for o in options if o is not None)
        self.parts["move"] += spent
        return spent

    def _plain_horizontal(self, c0, c):
        t = self.t
        if c == c0:
            return 0
        n = c - c0
        options = [t.cost("hpa", c)]
        if n > 0:
            options += [t.cost("cuf", n), t.times("cuf1", n)]
        else:
            options += [t.cost("cub", -n), t.times("cub1", -n)]
        return min(o for o in options if o is not None)

    def _advance(self, row, column):
        # Past the last column the cursor waits to wrap: its place is unsure.
        self.pen.pos = (row, column) if column < COLUMNS else None

    # ----- a whole change -----
    def change(self, before, after, cursor_before, cursor_after):
        """Bytes to turn screen before into after (lists of 25 rows of 80
        (byte, attribute) cells; before None means an unknown screen, which
        is cleared first). cursor_*: (column, row, shape), 1-based."""
        # The choices below are made greedily; keep the best of drawing the
        # change over the old screen or over a cleared one, with and without
        # the alternate character set.
        start = self.pen.copy()
        best = None
        for mapping in ([self.t.acs, {}] if self.line_drawing else [{}]):
            for base in ([before, None] if before is not None else [None]):
                self.pen, self.acs = start.copy(), mapping
                self.parts = dict.fromkeys(("text", "move", "colour", "other"), 0)
                cost = self._change(base, after, cursor_before, cursor_after)
                if best is None or cost < best[0]:
                    best = (cost, self.pen, self.parts)
        self.pen, self.parts = best[1], best[2]
        self.acs = self.t.acs if self.line_drawing else {}
        return best[0]

    def _change(self, before, after, cursor_before, cursor_after):
        t = self.t
        cost = 0
        other = 0
        if before is None:
            cost += self._set_colours((None, self.t.setting(False, 0), None, None))
            other += t.cost("clear") + (t.cost("enacs") or 0)
            before = [[(0x20, 0x00)] * COLUMNS for _ in range(ROWS)]
            self.pen.pos = (0, 0)
        for row in range(ROWS):
            old, new = before[row], after[row]
            changed = [self._differs(old[x], new[x]) for x in range(COLUMNS)]
            x = 0
            while x < COLUMNS:
                if not changed[x]:
                    x += 1
                    continue
                cost += self._move(row, x, new)
                byte, attribute = new[x]
                if is_blank(byte):
                    cost += self._set_colours(self._want(byte, attribute))
                    bg = attribute & 0x70
                    end, y = x, x
                    while y < COLUMNS and is_blank(new[y][0]) and new[y][1] & 0x70 == bg:
                        if changed[y]:
                            end = y
                        y += 1
                    n = end - x + 1
                    options = [(n, end + 1)]
                    if t.bce and t.cost("ech", n):
                        options.append((t.cost("ech", n), x))
                    if t.bce and y == COLUMNS and t.cost("el"):
                        options.append((t.cost("el"), x))
                    spent, stop = min(options)
                    cost += spent
                    self.parts["text" if stop == end + 1 else "other"] += spent
                    self._advance(row, stop)
                    x = end + 1
                    continue
                cost += self._set_colours(self._want(byte, attribute))
                run = 0
                while x + run < COLUMNS and new[x + run][0] in self.acs and changed[x + run]:
                    run += 1
                spent = self._put(byte, max(run, 1))
                self.parts["text"] += spent
                cost += spent
                self._advance(row, x + 1)
                x += 1
        if self.pen.acs:
            # Later plain text must not come out as line drawing.
            other += t.cost("rmacs")
            self.pen.acs = False
        _, _, shape_before = cursor_before if cursor_before else (None, None, None)
        column, row, shape = cursor_after
        if shape != shape_before:
            other += t.cost({0: "civis", 1: "cvvis"}.get(shape, "cnorm")) or 0
        if shape != 0:
            cost += self._move(row - 1, column - 1, after[row - 1])
        self.parts["other"] += other
        return cost + other

    @staticmethod
    def _differs(a, b):
        if a == b:
            return False
        if is_blank(a[0]) and is_blank(b[0]):
            return (a[1] & 0x70) != (b[1] & 0x70)
        return True
