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

Cell = collections.namedtuple("Cell", "char fg bg bold blink")

SGR = re.compile(r"\x1b\[([0-9;:]*)m")

# DOS colour numbers 0..7 to ANSI ones: blue and red, cyan and brown swap.
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]

SPLASH = " Simple way to set up Corvane"


def shown(c, fg, bg, bold, blink):
    """A Cell as the eye sees it: a blank shows nothing but its background,
    and black there is the terminal's own (an erase leaves no colour that
    capture-pane reports, a written blank does)."""
    if c == " ":
        return Cell(c, None, bg or None, False, False)
    return Cell(c, fg, bg, bold, blink)


def parse_cells(lines):
    """The capture_pane -e lines as rows of Cells. fg and bg are colour
    indexes (0..255, 90-97 read as 8..15) or None for the default."""
    fg = bg = None
    bold = blink = False
    rows = []
    for line in lines:
        row = []
        at = 0
        for match in SGR.finditer(line):
            row.extend(shown(c, fg, bg, bold, blink) for c in line[at:match.start()])
            at = match.end()
            params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                    bold = blink = False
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
                i += 1
        row.extend(shown(c, fg, bg, bold, blink) for c in line[at:])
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


def expected_look(attribute, colours):
    """(fg, bg, bold, blink) for a DOS attribute on a terminal of that many
    colours: bright foregrounds as colours 8..15 where there are 16, as bold
    with colours 0..7 where there are 8."""
    fg, bg = attribute & 0x0F, (attribute >> 4) & 0x07
    ansi = ANSI_OF_DOS[fg & 7]
    bright = bool(fg & 8)
    if colours >= 16:
        return (ansi + 8 if bright else ansi, ANSI_OF_DOS[bg], False, bool(attribute & 0x80))
    return (ansi, ANSI_OF_DOS[bg], bright, bool(attribute & 0x80))


def look(c):
    return (c.fg, c.bg, c.bold, c.blink)


def dos_background(c):
    """The DOS background number of a cell (black for the default)."""
    return ANSI_OF_DOS.index(c.bg) if c.bg in ANSI_OF_DOS else 0


# -- terminfo ----------------------------------------------------------------


def has_terminfo(term):
    return subprocess.run(["infocmp", term], capture_output=True).returncode == 0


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
