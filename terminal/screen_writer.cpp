#include "terminal/screen_writer.h"

#include <algorithm>
#include <utility>

#include "console/code_page.h"
#include "console/cp437.h"
#include "console/decimal.h"

namespace {

// The parameters of a plain SGR sequence (Escape [ digits and semicolons m),
// or false.
bool sgrParameters(std::string_view text, std::string_view& parameters) {
    if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[' || text.back() != 'm') return false;
    parameters = text.substr(2, text.size() - 3);
    return std::all_of(parameters.begin(), parameters.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

}  // namespace

void appendSgr(std::string& out, std::string_view sgr) {
    std::string_view added, last;
    const std::size_t start = out.rfind('\x1b');
    if (start == std::string::npos || !sgrParameters(sgr, added) ||
        !sgrParameters(std::string_view(out).substr(start), last)) {
        out += sgr;
        return;
    }
    // An empty list means 0, which a joined list must say.
    const bool lastEmpty = last.empty();
    out.pop_back();
    if (lastEmpty) out += '0';
    out += ';';
    out += added.empty() ? std::string_view("0") : added;
    out += 'm';
}

bool setsPrivateMode(const std::string& text, int mode) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '\x1b' || text[i + 1] != '[' || text[i + 2] != '?') continue;
        bool found = false;
        int value = 0;
        for (std::size_t j = i + 3; j < text.size(); ++j) {
            const char c = text[j];
            if (c >= '0' && c <= '9') {
                // A mode's digits are one run: a ';' ends it.
                const DecimalRead read = readDecimal(std::string_view(text).substr(j), 100000);
                value = read.value;
                // Past the run, and never short of the digit seen here.
                j += std::max<std::size_t>(read.digits, 1) - 1;
            } else if (c == ';') {
                found = found || value == mode;
                value = 0;
            } else {
                if (c == 'h' && (found || value == mode)) return true;
                break;
            }
        }
    }
    return false;
}

ScreenWriter::ScreenWriter(TerminalStrings strings) : t_(std::move(strings)), tables_(t_) {
    sgr0ClearsAcs_ = !t_.rmacs.empty() && t_.sgr0.find(t_.rmacs) != std::string::npos;
    cvvisShows_ = setsPrivateMode(t_.cvvis, 25);
    cvvisJoined_ = cvvisShows_ && t_.cvvis.find(';') != std::string::npos &&
                   t_.cvvis.find('\x1b', 1) == std::string::npos;

    sizeCaches();
    forget();
}

void ScreenWriter::sizeCaches() {
    auto size = [](Cache& cache, std::size_t n) {
        cache.values.resize(n);
        cache.filled.assign(n, false);
    };
    size(hpa_, screenColumns);
    size(vpa_, screenRows);
    size(cuf_, screenColumns + 1);
    size(cub_, screenColumns + 1);
    size(cuu_, screenRows + 1);
    size(cud_, screenRows + 1);
    size(ech_, screenColumns + 1);
}

void ScreenWriter::setSize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    forget();
}

void ScreenWriter::forget() {
    known_ = false;
    visibility_ = -1;
    state_.pen = Pen{};
    state_.placed = false;
    state_.shown.fill(unknownCell);
}

ScreenWriter::Line ScreenWriter::lineOf(const ScreenImage& cells, int row) {
    Line line;
    for (int x = 0; x < screenColumns; ++x) {
        const int cell = row * screenColumns + x;
        const std::uint8_t byte = cells[cell * 2];
        // Only where the code pages differ is a file byte a glyph of its own,
        // so a field's ASCII text and a frame's corner compare as before.
        const bool own =
            cells.fileText[cell] && cellCodePoint(byte, true) != cp437ToCodePoint(byte);
        line.glyph[x] = static_cast<GlyphNumber>(own ? 256 + byte : byte);
        line.attribute[x] = cells[cell * 2 + 1];
    }
    return line;
}

// What a cell looks like: its glyph and attribute, or for a blank a space and
// the background alone. No other glyph stands for a space, and no cell for
// unknownCell.
std::uint32_t ScreenWriter::appearance(GlyphNumber glyph, std::uint8_t attribute) const {
    if (tables_.glyph(glyph).blank) {
        const Look& look = tables_.look(attribute);
        return static_cast<std::uint32_t>(' ' | (tables_.colour() ? look.bg
                                                 : look.reverse   ? 1
                                                                  : 0)
                                                    << 9);
    }
    return static_cast<std::uint32_t>(glyph | attribute << 9);
}

// Whether writing the cell with the pen as it stands shows what it should.
bool ScreenWriter::looksRight(const State& s, GlyphNumber glyph, std::uint8_t attribute) const {
    const Look& look = tables_.glyphLook(glyph, attribute);
    const Pen& pen = s.pen;
    auto same = [](std::int8_t flag, bool wanted) { return flag == (wanted ? yes : no); };
    if (tables_.colour() ? pen.bg != look.bg : !same(pen.reverse, look.reverse)) return false;
    if (tables_.glyph(glyph).blank) return pen.blink == no;
    if (tables_.colour() && pen.fg != look.fg) return false;
    if (!same(pen.bold, look.bold) || !same(pen.blink, look.blink)) return false;
    return !tables_.acs() || same(pen.acs, tables_.glyph(glyph).alternate);
}

// Where the margins wrap at once, writing the bottom-right cell would scroll
// the screen: it is left alone.
bool ScreenWriter::unwritable(int row, int column) const {
    return t_.autoMargins && !t_.newlineGlitch && columns_ == screenColumns && row == rows_ - 1 &&
           column == screenColumns - 1;
}

const std::string& ScreenWriter::expanded(Cache& cache, const std::string& text, int index,
                                          int first, int second) {
    static const std::string none;
    if (text.empty() || !t_.expand || index < 0 ||
        static_cast<std::size_t>(index) >= cache.values.size())
        return none;
    if (!cache.filled[index]) {
        cache.values[index] = t_.expand(text, first, second);
        cache.filled[index] = true;
    }
    return cache.values[index];
}

// one times over, or empty when that is absent or not shorter than limit.
std::string ScreenWriter::repeated(const std::string& one, int times, std::size_t limit) const {
    if (one.empty() || one.size() * static_cast<std::size_t>(times) >= limit) return {};
    std::string out;
    for (int i = 0; i < times; ++i) out += one;
    return out;
}

void ScreenWriter::Shortest::offer(const std::string& candidate) {
    if (candidate.empty() || candidate.size() >= limit) return;
    text = candidate;
    limit = candidate.size();
    found = true;
}

// Between rows, the column kept.
void ScreenWriter::vertical(int from, int to, Shortest& best) {
    best.offer(expanded(vpa_, t_.vpa, to, to, 0));
    const int n = std::abs(to - from);
    if (to > from) {
        best.offer(expanded(cud_, t_.cud, n, n, 0));
        best.offer(repeated(t_.cud1, n, best.limit));
    } else {
        best.offer(expanded(cuu_, t_.cuu, n, n, 0));
        best.offer(repeated(t_.cuu1, n, best.limit));
    }
}

// Right along one row, from < to; with line, also by writing the cells in
// between again where they already look right.
void ScreenWriter::forward(const State& s, int row, int from, int to, const Line* line,
                           Shortest& best) {
    const int n = to - from;
    best.offer(expanded(cuf_, t_.cuf, n, n, 0));
    best.offer(repeated(t_.cuf1, n, best.limit));
    if (line == nullptr) return;
    std::string through;
    for (int x = from; x < to; ++x) {
        const GlyphNumber glyph = line->glyph[x];
        const std::uint8_t attribute = line->attribute[x];
        if (s.shown[row * screenColumns + x] != appearance(glyph, attribute) ||
            !looksRight(s, glyph, attribute))
            return;
        through += tables_.glyph(glyph).text();
        if (through.size() >= best.limit) return;
    }
    best.offer(through);
}

// Along one row.
void ScreenWriter::horizontal(const State& s, int row, int from, int to, const Line* line,
                              Shortest& best) {
    if (from == to) {
        best.text.clear();
        best.limit = 0;
        best.found = true;
        return;
    }
    best.offer(expanded(hpa_, t_.hpa, to, to, 0));
    if (to > from) {
        forward(s, row, from, to, line, best);
        return;
    }
    const int n = from - to;
    best.offer(expanded(cub_, t_.cub, n, n, 0));
    best.offer(repeated(t_.cub1, n, best.limit));
    if (t_.cr.empty() || t_.cr.size() >= best.limit) return;
    if (to == 0) {
        best.offer(t_.cr);
        return;
    }
    Shortest rest{best.limit - t_.cr.size()};
    forward(s, row, 0, to, line, rest);
    if (rest.found) best.offer(t_.cr + rest.text);
}

void ScreenWriter::moveTo(std::string& out, State& s, int row, int column, const Line* line) {
    if (s.placed && s.row == row && s.column == column) return;
    Shortest best;
    best.offer(t_.expand ? t_.expand(t_.cup, row, column) : std::string{});
    if (row == 0 && column == 0) best.offer(t_.home);
    if (s.placed && row == s.row) {
        horizontal(s, row, s.column, column, line, best);
    } else if (s.placed) {
        // The cells in between are on other rows: plain moves only.
        Shortest down{best.limit};
        vertical(s.row, row, down);
        if (down.found) {
            Shortest across{best.limit - down.text.size()};
            horizontal(s, row, s.column, column, nullptr, across);
            if (across.found) best.offer(down.text + across.text);
        }
        if (row > s.row && !t_.cr.empty()) {
            const std::string start = t_.cr + repeated(t_.cud1, row - s.row, best.limit);
            if (start.size() > t_.cr.size() && start.size() < best.limit) {
                Shortest across{best.limit - start.size()};
                horizontal(s, row, 0, column, nullptr, across);
                if (across.found) best.offer(start + across.text);
            }
        }
    }
    out += best.text;
    s.row = row;
    s.column = column;
    s.placed = true;
}

// Sets what the cell needs and only that: a blank needs its background alone.
void ScreenWriter::setLook(std::string& out, State& s, GlyphNumber glyph, std::uint8_t attribute,
                           bool blank) {
    const Look& want = tables_.glyphLook(glyph, attribute);
    Pen& pen = s.pen;
    std::string add;
    bool mustReset = false;
    Pen added = pen;
    if (tables_.colour()) {
        if (!blank && pen.fg != want.fg) {
            appendSgr(add, tables_.foreground(want.fg));
            added.fg = want.fg;
        }
        if (pen.bg != want.bg) {
            appendSgr(add, tables_.background(want.bg));
            added.bg = want.bg;
        }
    }
    auto flag = [&](std::int8_t& state, bool wanted, const std::string& on) {
        if (wanted && state != yes) {
            appendSgr(add, on);
            state = yes;
        } else if (!wanted && state != no) {
            mustReset = true;
        }
    };
    // A blank takes any foreground and bold, but never the blink: the Linux
    // console shows that as a bright background.
    if (!blank) flag(added.bold, want.bold, t_.bold);
    flag(added.blink, want.blink && !blank, t_.blink);
    if (!tables_.colour()) flag(added.reverse, want.reverse, t_.reverse);
    if (!mustReset && add.empty()) return;

    std::string reset = t_.sgr0;
    Pen after;
    after.bold = after.blink = after.reverse = no;
    after.acs = sgr0ClearsAcs_ || !tables_.acs() ? no : pen.acs;
    if (tables_.colour()) {
        if (!blank) {
            appendSgr(reset, tables_.foreground(want.fg));
            after.fg = want.fg;
        }
        appendSgr(reset, tables_.background(want.bg));
        after.bg = want.bg;
    }
    auto set = [&](std::int8_t& state, bool wanted, const std::string& on) {
        if (wanted) {
            appendSgr(reset, on);
            state = yes;
        }
    };
    if (!blank) {
        set(after.bold, want.bold, t_.bold);
        set(after.blink, want.blink, t_.blink);
    }
    if (!tables_.colour()) set(after.reverse, want.reverse, t_.reverse);

    if (!t_.sgr0.empty() && (mustReset || reset.size() < add.size())) {
        out += reset;
        pen = after;
    } else {
        out += add;
        pen = added;
    }
}

void ScreenWriter::putGlyph(std::string& out, State& s, GlyphNumber number) {
    const Glyph& glyph = tables_.glyph(number);
    if (tables_.acs() && !glyph.blank) {
        const std::int8_t wanted = glyph.alternate ? yes : no;
        if (s.pen.acs != wanted) {
            out += glyph.alternate ? t_.smacs : t_.rmacs;
            s.pen.acs = wanted;
        }
    }
    out += glyph.text();
}

void ScreenWriter::clearAll(std::string& out, State& s) {
    out += t_.sgr0;
    Pen pen;
    if (!t_.sgr0.empty()) pen.bold = pen.blink = pen.reverse = no;
    pen.acs = sgr0ClearsAcs_ || !tables_.acs() ? no : s.pen.acs;
    if (tables_.acs()) out += t_.enacs;
    // Where the erase takes the background, cleared cells are black blanks;
    // elsewhere they have the terminal's own background and must be drawn,
    // as must every cell of a terminal that cannot clear.
    const bool blackBlanks = (!tables_.colour() || t_.backColourErase) && !t_.clear.empty();
    if (tables_.colour() && t_.backColourErase) {
        appendSgr(out, tables_.background(tables_.look(0).bg));
        pen.bg = tables_.look(0).bg;
    }
    out += t_.clear;
    s.pen = pen;
    s.row = s.column = 0;
    s.placed = !t_.clear.empty();
    s.shown.fill(blackBlanks ? appearance(' ', 0x00) : unknownCell);
}

std::string ScreenWriter::render(State& s, const ScreenImage& cells, int viewTop, bool clearFirst,
                                 int cursorRow, int cursorColumn) {
    std::string out;
    if (clearFirst) clearAll(out, s);
    const int rows = std::min(rows_, screenRows - viewTop);
    for (int row = 0; row < rows; ++row) renderRow(out, s, lineOf(cells, row + viewTop), row);
    if (tables_.acs() && s.pen.acs == yes) {
        // Whatever writes after this must not come out as line drawing.
        out += t_.rmacs;
        s.pen.acs = no;
    }
    if (cursorRow >= 0) {
        const Line line = lineOf(cells, cursorRow + viewTop);
        moveTo(out, s, cursorRow, cursorColumn, &line);
    }
    return out;
}

// The cells of one row that differ from what the terminal shows.
void ScreenWriter::renderRow(std::string& out, State& s, const Line& line, int row) {
    std::uint32_t* shown = &s.shown[row * screenColumns];
    int x = 0;
    while (x < screenColumns) {
        const GlyphNumber glyph = line.glyph[x];
        const std::uint8_t attribute = line.attribute[x];
        const std::uint32_t wanted = appearance(glyph, attribute);
        if (shown[x] == wanted || unwritable(row, x)) {
            ++x;
            continue;
        }
        moveTo(out, s, row, x, &line);
        if (tables_.glyph(glyph).blank) {
            x = renderBlanks(out, s, line, row, x);
            continue;
        }
        setLook(out, s, glyph, attribute, false);
        putGlyph(out, s, glyph);
        shown[x] = wanted;
        ++x;
        s.column = x;
        // Past the last column the cursor waits to wrap: its place is unsure.
        s.placed = x < screenColumns;
    }
}

// The blanks on one background from column x, the cursor there: as spaces,
// or erased where that is shorter. The column after those written.
int ScreenWriter::renderBlanks(std::string& out, State& s, const Line& line, int row, int x) {
    std::uint32_t* shown = &s.shown[row * screenColumns];
    const std::uint8_t attribute = line.attribute[x];
    const std::uint32_t wanted = appearance(line.glyph[x], attribute);
    setLook(out, s, line.glyph[x], attribute, true);
    // The blanks on this background from here, and the last that changed.
    int end = x, y = x;
    while (y < screenColumns && appearance(line.glyph[y], line.attribute[y]) == wanted) {
        if (shown[y] != wanted && !unwritable(row, y)) end = y;
        ++y;
    }
    std::string best(static_cast<std::size_t>(end + 1 - x), ' ');
    int covered = end + 1;
    bool erased = false;
    // An erase leaves the background set where the terminal fills with
    // it, and plain blanks without colours.
    if (tables_.colour() ? t_.backColourErase : !tables_.look(attribute).reverse) {
        const std::string& count = expanded(ech_, t_.ech, end - x + 1, end - x + 1, 0);
        if (!count.empty() && count.size() < best.size()) {
            best = count;
            erased = true;
        }
        // Past column 80 of a wider terminal the erase shows too: only black there.
        const bool wholeLine = columns_ == screenColumns || (attribute & 0x70) == 0;
        if (y == screenColumns && wholeLine && !t_.el.empty() && t_.el.size() < best.size()) {
            best = t_.el;
            covered = screenColumns;
            erased = true;
        }
    }
    out += best;
    for (int i = x; i < covered; ++i) shown[i] = wanted;
    if (!erased) {
        s.column = covered;
        s.placed = covered < screenColumns;
    }
    return covered;
}

std::string ScreenWriter::update(const ScreenImage& cells, int cursorColumn, int cursorRow,
                                 int cursorShape, int viewTop) {
    viewTop = std::clamp(viewTop, 0, screenRows - 1);
    const int rows = std::min(rows_, screenRows - viewTop);
    const int row = std::clamp(cursorRow, 1, screenRows) - 1 - viewTop;
    const int column = std::clamp(cursorColumn, 1, screenColumns) - 1;
    const bool visible = cursorShape != 0 && row >= 0 && row < rows;
    int visibility = !visible ? 0 : cursorShape == 1 && !t_.cvvis.empty() ? 2 : 1;
    if ((visibility == 0 && t_.civis.empty()) || (visibility == 1 && t_.cnorm.empty()))
        visibility = visibility_;

    std::string out;
    if (visibility == 0 && visibility_ != 0) out += t_.civis;
    // Shown or not, the cursor rests where the program put it: a screen
    // reader or braille display reads the screen there.
    const bool placed = visible || (cursorColumn != unplaced && cursorRow != unplaced);
    const int target = placed && row >= 0 && row < rows ? row : -1;
    if (!known_) {
        out += render(state_, cells, viewTop, true, target, column);
        known_ = true;
    } else {
        State cleared = state_;
        std::string over = render(state_, cells, viewTop, false, target, column);
        // A fresh start is worth a try only when the changes are larger than
        // the least it could cost: one byte for each cell that shows.
        std::size_t least = t_.clear.size();
        for (int y = 0; y < rows && least < over.size(); ++y) {
            for (int x = 0; x < screenColumns; ++x) {
                const int at = ((y + viewTop) * screenColumns + x) * 2;
                if (appearance(cells[at], cells[at + 1]) != appearance(' ', 0x00)) ++least;
            }
        }
        if (least < over.size()) {
            std::string fresh = render(cleared, cells, viewTop, true, target, column);
            if (fresh.size() < over.size()) {
                state_ = cleared;
                over = std::move(fresh);
            }
        }
        out += over;
    }
    if (visibility != visibility_) {
        if (visibility == 1) {
            out += t_.cnorm;
        } else if (visibility == 2 && cvvisJoined_) {
            // libvterm reads only the first mode of Escape [ ? 12 ; 25 h, and
            // the blinking it adds is the field's own: mode 25 alone shows it.
            out += "\x1b[?25h";
        } else if (visibility == 2) {
            // A very-visible string that does not show the cursor by itself
            // only changes the look of a shown one.
            if (visibility_ != 1 && !cvvisShows_) out += t_.cnorm;
            out += t_.cvvis;
        }
        visibility_ = visibility;
    }
    return out;
}
