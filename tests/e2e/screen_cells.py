"""What the terminal tests share: the pane read cell by cell with colours,
DOS colours as each kind of terminal shows them, terminfo look-ups, and the
way to the main menu.

capture-pane -e writes only the changes of attributes from one cell to the
next, across line ends too, so a cell's colours are known only by reading
the capture from its start.
"""

import collections
import re
import subprocess

# The ways through the start of a run are the harness's; these names stay
# here for the scripts that take them from this module.
from tmux_harness import MAIN_MENU, START_WINDOW, reach_main_menu, reach_start_window  # noqa: F401
from tmux_harness import require_tool

Cell = collections.namedtuple("Cell", "char fg bg bold blink reverse", defaults=[False])

SGR = re.compile(r"\x1b\[([0-9;:]*)m")

# DOS colour numbers 0..7 to ANSI ones: blue and red, cyan and brown swap.
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]
# The DOS colours as their nearest entries of the 256-colour table, and as
# direct colours (this bit and 0xRRGGBB, as parse_cells gives them).
TABLE_OF_DOS = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
DIRECT = 1 << 24
RGB_OF_DOS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
DIRECT_OF_DOS = [DIRECT | rgb for rgb in RGB_OF_DOS]

SPLASH = " Simple way to set up Corvane"


def shown(c, fg, bg, bold, blink, reverse=False):
    """A Cell as the eye sees it: a blank shows nothing but its background,
    and black there is the terminal's own (an erase leaves no colour that
    capture-pane reports, a written blank does)."""
    if c == " ":
        black = bg in (0, TABLE_OF_DOS[0], DIRECT_OF_DOS[0])
        return Cell(c, None, None if black else bg, False, False, reverse)
    return Cell(c, fg, bg, bold, blink, reverse)


def parse_cells(lines):
    """The capture_pane -e lines as rows of Cells. fg and bg are colour
    indexes (0..255, 90-97 read as 8..15) or None for the default."""
    fg = bg = None
    bold = blink = reverse = False
    rows = []
    for line in lines:
        row = []
        at = 0
        for match in SGR.finditer(line):
            row.extend(shown(c, fg, bg, bold, blink, reverse) for c in line[at:match.start()])
            at = match.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                    bold = blink = reverse = False
                elif p == 7:
                    reverse = True
                elif p == 27:
                    reverse = False
                elif p == 1:
                    bold = True
                elif p == 22:
                    bold = False
                elif p == 5:
                    blink = True
                elif p == 25:
                    blink = False
                elif 30 <= p <= 37:
                    fg = p - 30
                elif 40 <= p <= 47:
                    bg = p - 40
                elif 90 <= p <= 97:
                    fg = p - 90 + 8
                elif 100 <= p <= 107:
                    bg = p - 100 + 8
                elif p == 39:
                    fg = None
                elif p == 49:
                    bg = None
                elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                    if p == 38:
                        fg = params[i + 2]
                    else:
                        bg = params[i + 2]
                    i += 2
                elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                    value = DIRECT | params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]
                    if p == 38:
                        fg = value
                    else:
                        bg = value
                    i += 4
                i += 1
        row.extend(shown(c, fg, bg, bold, blink, reverse) for c in line[at:])
        rows.append(row)
    return rows


def cells(session):
    return parse_cells(session.capture(colours=True))


def seen_picture(session, rows=25):
    """The pane's first rows as the eye sees them, each padded to 80 cells."""
    parsed = cells(session)[:rows]
    parsed += [[]] * (rows - len(parsed))
    return [(row + [Cell(" ", None, None, False, False)] * 80)[:80] for row in parsed]


def cell(rows, x, y):
    """The cell at column x, row y (1-based) of parsed rows; a blank with
    default colours where tmux trimmed the line."""
    row = rows[y - 1] if y <= len(rows) else []
    return row[x - 1] if x <= len(row) else Cell(" ", None, None, False, False)


def palette_of(colours):
    """The form the program draws in for a TERM of that many colours, with
    COLORTERM, NO_COLOR and VARNOSET_PALETTE unset."""
    return "table" if colours >= 256 else "ansi" if colours >= 8 else "none"


def expected_look(attribute, colours, palette=None):
    """(fg, bg, bold, blink) for a DOS attribute on a terminal of that many
    colours: the nearest entries of the 256-colour table where there are 256,
    the direct colours in that form; bright foregrounds as colours 8..15
    where there are 16, as bold with colours 0..7 where there are 8."""
    fg, bg = attribute & 0x0F, (attribute >> 4) & 0x07
    blink = bool(attribute & 0x80)
    palette = palette or palette_of(colours)
    if palette == "table":
        return (TABLE_OF_DOS[fg], TABLE_OF_DOS[bg], False, blink)
    if palette == "direct":
        return (DIRECT_OF_DOS[fg], DIRECT_OF_DOS[bg], False, blink)
    if palette == "none":
        # Light backgrounds (with green in them) reverse; bright text bold
        # except on blue, red and magenta.
        light = bool(bg & 2)
        return (None, None, bool(fg & 8) and (light or bg == 0), blink)
    ansi = ANSI_OF_DOS[fg & 7]
    bright = bool(fg & 8)
    if colours >= 16:
        return (ansi + 8 if bright else ansi, ANSI_OF_DOS[bg], False, bool(attribute & 0x80))
    # Bold on its own colour (white on light grey) would not show: black.
    if bright and bg != 0 and (fg & 7) == bg:
        ansi = 0
    return (ansi, ANSI_OF_DOS[bg], bright, bool(attribute & 0x80))


def look(c):
    return (c.fg, c.bg, c.bold, c.blink)


def dos_background(c):
    """The DOS background number of a cell in any of the colour forms (black
    for the default)."""
    for table in (ANSI_OF_DOS, TABLE_OF_DOS[:8], DIRECT_OF_DOS[:8]):
        if c.bg in table:
            return table.index(c.bg)
    return 0


# -- terminfo ----------------------------------------------------------------


def require_terminfo(term, package="ncurses-base"):
    require_tool("infocmp", "ncurses-bin")
    if subprocess.run(["infocmp", term], capture_output=True).returncode != 0:
        raise AssertionError(f"no terminfo for {term} (Debian: {package})")


def capability(term, name):
    """A string capability of term's description as raw bytes (b"" if absent)."""
    result = subprocess.run(["tput", "-T", term, name], capture_output=True)
    return result.stdout if result.returncode == 0 else b""


def colour_count(term):
    result = subprocess.run(["tput", "-T", term, "colors"], capture_output=True)
    return int(result.stdout or b"0")


# -- getting around ----------------------------------------------------------


def cursor(s):
    """(x, y) of the cursor, 1-based, or None when it is hidden."""
    x, y, shown = s.pane("#{cursor_x},#{cursor_y},#{cursor_flag}").split(",")
    return (int(x) + 1, int(y) + 1) if shown == "1" else None


def check_terminal_given_back(test, s, modes=None):
    """The terminal as found: modes (as the shell saw them after the program,
    unless given), main screen, cursor shown."""
    test.assertEqual(modes or s.stty_after(), s.stty_before(), "terminal modes")
    test.assertEqual(s.pane("#{alternate_on}"), "0", "alternate screen left")
    test.assertEqual(s.pane("#{cursor_flag}"), "1", "cursor visible")
    test.assertEqual(s.pane("#{mouse_standard_flag}#{mouse_sgr_flag}"), "00", "mouse reports off")


def mood_bar_on(s, row):
    """Whether the light-grey bar stands on that screen row of the mood list."""
    return dos_background(cell(cells(s), 24, row)) == 7
