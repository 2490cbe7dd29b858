#include "terminal/screen_writer.h"

#include <algorithm>
#include <utility>

#include "console/code_page.h"
#include "console/cp437.h"

namespace {

// ASCII look-alikes for every byte.
constexpr char asciiGlyphs[257] =
    " oov+**.#o#mfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8oen=+><()/~o..vn2# ";
static_assert(sizeof asciiGlyphs == 257);

// DOS colour numbers to ANSI: DOS puts blue at 1 and red at 4, ANSI the
// other way round; likewise cyan and brown (yellow).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A blank shows nothing but its background.
// Blocks and shades: pictures rather than text.
bool isPicture(std::uint8_t byte) {
    return (byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF);
}

bool isBlank(std::uint8_t byte) {
    return byte == 0 || byte == ' ' || byte == 255;
}

// The parameters of a plain SGR sequence (Escape [ digits and semicolons m),
// or false.
bool sgrParameters(std::string_view text, std::string_view& parameters) {
    if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[' || text.back() != 'm') return false;
    parameters = text.substr(2, text.size() - 3);
    return std::all_of(parameters.begin(), parameters.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// The 256-colour table's form is the same everywhere, whatever setaf a
// description that knows only eight colours gives.
std::string tableColour(bool foreground, int index) {
    return std::string(foreground ? "\x1b[38;5;" : "\x1b[48;5;") + std::to_string(index) + 'm';
}

std::string directColour(bool foreground, int rgb) {
    return std::string(foreground ? "\x1b[38;2;" : "\x1b[48;2;") + std::to_string(rgb >> 16) + ';' +
           std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF) + 'm';
}

}  // namespace

Palette choosePalette(int colours, bool rgb, const char* colorTerm, bool xterm, const char* choice,
                      const char* noColor) {
    auto is = [](const char* value, std::string_view wanted) {
        return value != nullptr && wanted == value;
    };
    // The convention: set to anything but the empty string.
    if (noColor != nullptr && *noColor != '\0') return Palette::none;
    if (colours < 8) return Palette::none;
    if (is(choice, "terminal")) return Palette::ansi;
    if (rgb || is(colorTerm, "truecolor") || is(colorTerm, "24bit")) return Palette::direct;
    // xterm itself has the table whatever its TERM (by default "xterm", of
    // eight colours) says.
    return colours >= 256 || xterm ? Palette::table256 : Palette::ansi;
}

int dosColourRgb(int colour) {
    // The CGA values: two thirds for a colour, one third more when bright,
    // and brown's green halved.
    constexpr int values[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return values[colour & 15];
}

int nearest256(int rgb) {
    // 16-231 a 6x6x6 cube, 232-255 a grey ramp; 0-15 are the terminal's own.
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto value = [&](int index) {
        if (index >= 232) {
            const int grey = 8 + 10 * (index - 232);
            return grey << 16 | grey << 8 | grey;
        }
        const int i = index - 16;
        return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
    };
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index < 256; ++index) {
        const int v = value(index);
        long distance = 0;
        for (const int shift : {16, 8, 0}) {
            const long d = ((v >> shift) & 0xFF) - ((rgb >> shift) & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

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

char asciiGlyph(std::uint8_t byte) {
    return asciiGlyphs[byte];
}

char lineDrawingLetter(std::uint8_t byte) {
    // Bytes 176 to 223: shades, single and double box lines, blocks.
    constexpr char boxes[] = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
    if (byte >= 176 && byte <= 223) return boxes[byte - 176];
    // Bullets, arrows and symbols the VT100 set also has.
    constexpr struct {
        std::uint8_t byte;
        char letter;
    } symbols[] = {
        {4, '`'},   {7, '~'},   {249, '~'}, {250, '~'}, {16, '+'},  {26, '+'},  {17, ','},
        {27, ','},  {24, '-'},  {30, '-'},  {25, '.'},  {31, '.'},  {156, '}'}, {227, '{'},
        {241, 'g'}, {242, 'z'}, {243, 'y'}, {248, 'f'}, {254, '0'},
    };
    for (const auto& symbol : symbols)
        if (symbol.byte == byte) return symbol.letter;
    return 0;
}

bool setsPrivateMode(const std::string& text, int mode) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '\x1b' || text[i + 1] != '[' || text[i + 2] != '?') continue;
        bool found = false;
        int value = 0;
        for (std::size_t j = i + 3; j < text.size(); ++j) {
            const char c = text[j];
            if (c >= '0' && c <= '9') {
                value = std::min(value * 10 + (c - '0'), 100000);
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

ScreenWriter::ScreenWriter(TerminalStrings strings) : t_(std::move(strings)) {
    Palette palette = t_.palette;
    if (t_.colours < 8 || t_.setaf.empty() || t_.setab.empty() || !t_.expand)
        palette = Palette::none;
    colour_ = palette != Palette::none;
    acs_ = !t_.utf8 && !t_.smacs.empty() && !t_.rmacs.empty() && !t_.acsc.empty();
    sgr0ClearsAcs_ = !t_.rmacs.empty() && t_.sgr0.find(t_.rmacs) != std::string::npos;
    cvvisShows_ = setsPrivateMode(t_.cvvis, 25);
    cvvisJoined_ = cvvisShows_ && t_.cvvis.find(';') != std::string::npos &&
                   t_.cvvis.find('\x1b', 1) == std::string::npos;

    const ColourKeys keys = buildColours(palette);
    buildLooks(palette, keys);
    buildGlyphs();
    sizeCaches();
    forget();
}

// The colour settings of each DOS colour; the key of a colour is the first
// one with the same setting, so equal settings are never resent.
ScreenWriter::ColourKeys ScreenWriter::buildColours(Palette palette) {
    ColourKeys keys;
    auto& [foregroundKey, backgroundKey] = keys;
    for (int c = 0; c < 16 && colour_; ++c) {
        const int rgb = dosColourRgb(c);
        std::string fg, bg;
        if (palette == Palette::direct) {
            fg = directColour(true, rgb);
            bg = directColour(false, rgb);
        } else if (palette == Palette::table256) {
            fg = tableColour(true, nearest256(rgb));
            bg = tableColour(false, nearest256(rgb));
        } else {
            const int bright = (c & 8) != 0 && t_.colours >= 16 ? 8 : 0;
            fg = t_.expand(t_.setaf, ansiColour[c & 7] + bright, 0);
            bg = t_.expand(t_.setab, ansiColour[c & 7], 0);
        }
        foreground_[c] = fg;
        background_[c] = bg;
        foregroundKey[c] = backgroundKey[c] = c;
        for (int earlier = c - 1; earlier >= 0; --earlier) {
            if (foreground_[earlier] == fg) foregroundKey[c] = earlier;
            if (background_[earlier] == bg) backgroundKey[c] = earlier;
        }
    }
    return keys;
}

// The look of each attribute, for text and for blocks and shades.
void ScreenWriter::buildLooks(Palette palette, const ColourKeys& keys) {
    const auto& [foregroundKey, backgroundKey] = keys;
    // Only the reset turns an attribute off: without it none is used.
    const bool canReset = !t_.sgr0.empty();
    const bool canBold = canReset && !t_.bold.empty();
    const bool canBlink = canReset && !t_.blink.empty();
    const bool canReverse = canReset && !t_.reverse.empty();
    for (int a = 0; a < 256; ++a) {
        Look& look = looks_[a];
        const int foreground = a & 0x0F;
        const int background = (a >> 4) & 0x07;
        const bool bright = (foreground & 8) != 0;
        look.blink = canBlink && (a & 0x80) != 0;
        if (colour_) {
            look.fg = foregroundKey[foreground];
            look.bg = backgroundKey[background];
            // Eight colours: a bright foreground is the bold form of its colour.
            look.bold = canBold && bright && palette == Palette::ansi && t_.colours < 16;
        } else {
            // Light backgrounds (those with green in them: green, cyan, brown,
            // light grey) are reverse, dark ones plain. Bright text is bold,
            // but not on blue, red or magenta: a chooser marks its button by
            // a black inner part within blue, and only the bold shows it.
            const bool light = (background & 2) != 0;
            look.reverse = canReverse && light;
            look.bold = canBold && bright && (light || background == 0);
        }
    }

    // Eight colours: bright text on its own colour (white on light grey)
    // would be bold on the same colour, which mlterm draws all but alike:
    // black keeps it readable. Blocks and shades keep their colour, as they
    // make pictures (the logo) whose halves must differ.
    pictureLooks_ = looks_;
    if (colour_ && palette == Palette::ansi && t_.colours < 16) {
        for (int a = 0; a < 256; ++a) {
            const int foreground = a & 0x0F, background = (a >> 4) & 0x07;
            if ((foreground & 8) && background != 0 && (foreground & 7) == background)
                looks_[a].fg = foregroundKey[0];
        }
    }
}

// What each glyph sends: UTF-8, an ASCII look-alike, or a letter of the
// alternate character set.
void ScreenWriter::buildGlyphs() {
    // The line-drawing letters this terminal has, and the byte it takes for each.
    std::array<char, 128> alternate{};
    if (acs_) {
        for (std::size_t i = 0; i + 1 < t_.acsc.size(); i += 2) {
            const auto letter = static_cast<unsigned char>(t_.acsc[i]);
            if (letter < 128) alternate[letter] = t_.acsc[i + 1];
        }
    }
    for (int g = 0; g < glyphCount; ++g) {
        const auto byte = static_cast<std::uint8_t>(g);
        const bool fileText = g >= 256;
        Glyph& glyph = glyphs_[g];
        const char32_t codePoint = cellCodePoint(byte, fileText);
        // The file's letters have no look-alike of their own here.
        std::string text(1, !fileText ? asciiGlyphs[byte] : codePoint < 0x80 ? byte : '?');
        glyph.blank = fileText ? codePoint == ' ' || codePoint == 0xA0 : isBlank(byte);
        if (glyph.blank) {
            text = " ";
        } else if (t_.utf8) {
            // A glyph the C library does not call one column wide would shift
            // the rest of the row.
            if (!t_.glyphWidth || t_.glyphWidth(codePoint) == 1) text = codePointToUtf8(codePoint);
        } else if (const char letter = lineDrawingLetter(byte);
                   !fileText && letter != 0 && alternate[static_cast<unsigned char>(letter)] != 0) {
            text = std::string(1, alternate[static_cast<unsigned char>(letter)]);
            glyph.alternate = true;
        }
        glyph.length = static_cast<std::uint8_t>(std::min(text.size(), glyph.bytes.size()));
        std::copy_n(text.begin(), glyph.length, glyph.bytes.begin());
    }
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

const ScreenWriter::Look& ScreenWriter::lookOf(std::uint8_t byte, std::uint8_t attribute) const {
    return isPicture(byte) ? pictureLooks_[attribute] : looks_[attribute];
}

const ScreenWriter::Look& ScreenWriter::glyphLook(GlyphNumber glyph, std::uint8_t attribute) const {
    return glyph < 256 ? lookOf(static_cast<std::uint8_t>(glyph), attribute) : looks_[attribute];
}

// What a cell looks like: its glyph and attribute, or for a blank a space and
// the background alone. No other glyph stands for a space, and no cell for
// unknownCell.
std::uint32_t ScreenWriter::appearance(GlyphNumber glyph, std::uint8_t attribute) const {
    if (glyphs_[glyph].blank) {
        const Look& look = looks_[attribute];
        return static_cast<std::uint32_t>(' ' | (colour_ ? look.bg : look.reverse ? 1 : 0) << 9);
    }
    return static_cast<std::uint32_t>(glyph | attribute << 9);
}

// Whether writing the cell with the pen as it stands shows what it should.
bool ScreenWriter::looksRight(const State& s, GlyphNumber glyph, std::uint8_t attribute) const {
    const Look& look = glyphLook(glyph, attribute);
    const Pen& pen = s.pen;
    auto same = [](std::int8_t flag, bool wanted) { return flag == (wanted ? yes : no); };
    if (colour_ ? pen.bg != look.bg : !same(pen.reverse, look.reverse)) return false;
    if (glyphs_[glyph].blank) return pen.blink == no;
    if (colour_ && pen.fg != look.fg) return false;
    if (!same(pen.bold, look.bold) || !same(pen.blink, look.blink)) return false;
    return !acs_ || same(pen.acs, glyphs_[glyph].alternate);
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
        through += glyphs_[glyph].text();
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
    const Look& want = glyphLook(glyph, attribute);
    Pen& pen = s.pen;
    std::string add;
    bool mustReset = false;
    Pen added = pen;
    if (colour_) {
        if (!blank && pen.fg != want.fg) {
            appendSgr(add, foreground_[want.fg]);
            added.fg = want.fg;
        }
        if (pen.bg != want.bg) {
            appendSgr(add, background_[want.bg]);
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
    if (!colour_) flag(added.reverse, want.reverse, t_.reverse);
    if (!mustReset && add.empty()) return;

    std::string reset = t_.sgr0;
    Pen after;
    after.bold = after.blink = after.reverse = no;
    after.acs = sgr0ClearsAcs_ || !acs_ ? no : pen.acs;
    if (colour_) {
        if (!blank) {
            appendSgr(reset, foreground_[want.fg]);
            after.fg = want.fg;
        }
        appendSgr(reset, background_[want.bg]);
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
    if (!colour_) set(after.reverse, want.reverse, t_.reverse);

    if (!t_.sgr0.empty() && (mustReset || reset.size() < add.size())) {
        out += reset;
        pen = after;
    } else {
        out += add;
        pen = added;
    }
}

void ScreenWriter::putGlyph(std::string& out, State& s, GlyphNumber number) {
    const Glyph& glyph = glyphs_[number];
    if (acs_ && !glyph.blank) {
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
    pen.acs = sgr0ClearsAcs_ || !acs_ ? no : s.pen.acs;
    if (acs_) out += t_.enacs;
    // Where the erase takes the background, cleared cells are black blanks;
    // elsewhere they have the terminal's own background and must be drawn,
    // as must every cell of a terminal that cannot clear.
    const bool blackBlanks = (!colour_ || t_.backColourErase) && !t_.clear.empty();
    if (colour_ && t_.backColourErase) {
        appendSgr(out, background_[looks_[0].bg]);
        pen.bg = looks_[0].bg;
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
    if (acs_ && s.pen.acs == yes) {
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
        if (glyphs_[glyph].blank) {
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
    if (colour_ ? t_.backColourErase : !looks_[attribute].reverse) {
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
