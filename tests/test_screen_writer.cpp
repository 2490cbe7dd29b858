#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/console.h"
#include "console/cp437.h"
#include "terminal/screen_writer.h"
#include "tests/test_support.h"
#include "windows_console/console_vt.h"

namespace {

// -- terminal descriptions ----------------------------------------------------

// The terminfo parameter language, as far as the descriptions below use it.
std::string expand(const std::string& text, int first, int second) {
    // Operators work on a stack, and output is collected along the way. With first = 2 and second
    // = 4, "\x1b[%i%p1%d;%p2%dH" raises the parameters to 3 and 5, then pushes and prints each,
    // giving "\x1b[3;5H".
    int params[2] = {first, second};
    std::vector<int> stack;
    auto pop = [&] {
        // An empty stack yields 0, so a malformed description cannot read past it.
        if (stack.empty()) return 0;
        const int v = stack.back();
        stack.pop_back();
        return v;
    };
    // Skips to the end of the conditional, or to its next %e when elseToo.
    auto skip = [&](std::size_t& i, bool elseToo) {
        // Depth counts conditionals opened inside the skipped part, so their %; and %e do not end
        // the skip. The index is shared with the main loop and is left on the operator's last
        // character, from where that loop steps on.
        int depth = 0;
        for (++i; i + 1 < text.size(); ++i) {
            if (text[i] != '%') continue;
            const char op = text[++i];
            if (op == '?') ++depth;
            if (op == ';' && depth-- == 0) return;
            if (op == 'e' && elseToo && depth == 0) return;
        }
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const char op = text[++i];
        switch (op) {
            case '%':
                out += '%';
                break;
            case 'i':
                // Callers count rows and columns from 0, while the sequences that use %i count
                // from 1.
                ++params[0], ++params[1];
                break;
            case 'p':
                // The digit after %p is turned into an index, '1' to 0; only %p1 and %p2 have a
                // parameter behind them.
                stack.push_back(params[text[++i] - '1']);
                break;
            case 'd':
                out += std::to_string(pop());
                break;
            case '{': {
                int v = 0;
                while (text[++i] != '}') v = v * 10 + (text[i] - '0');
                stack.push_back(v);
                break;
            }
            case '+':
            case '-':
            case '<':
            case '>':
            case '=': {
                // The right operand was pushed last and comes off first, so %p1%{8}%- means the
                // parameter less 8.
                const int b = pop(), a = pop();
                stack.push_back(op == '+'   ? a + b
                                : op == '-' ? a - b
                                : op == '<' ? a < b
                                : op == '>' ? a > b
                                            : a == b);
                break;
            }
            case 't':
                // A true condition simply runs on into the text after %t; a false one jumps behind
                // the next %e of the same conditional.
                if (pop() == 0) skip(i, true);
                break;
            case 'e':
                // Running into %e means that the branch before it was taken, so the rest is passed
                // over up to the closing %;.
                skip(i, false);
                break;
            default:
                break;  // %? and %;
        }
    }
    return out;
}

// The movements, erases and attributes the descriptions below share. sgr0 and cnorm are left for
// them to add, and so are the colour strings where a terminal has colours.
TerminalStrings ansiBase() {
    TerminalStrings t;
    t.cup = "\x1b[%i%p1%d;%p2%dH";
    t.home = "\x1b[H";
    t.cr = "\r";
    t.hpa = "\x1b[%i%p1%dG";
    t.vpa = "\x1b[%i%p1%dd";
    t.cuf = "\x1b[%p1%dC";
    t.cub = "\x1b[%p1%dD";
    t.cuu = "\x1b[%p1%dA";
    t.cud = "\x1b[%p1%dB";
    t.cuf1 = "\x1b[C";
    t.cub1 = "\b";
    t.cuu1 = "\x1b[A";
    t.cud1 = "\n";
    t.clear = "\x1b[H\x1b[2J";
    t.el = "\x1b[K";
    t.ech = "\x1b[%p1%dX";
    t.bold = "\x1b[1m";
    t.blink = "\x1b[5m";
    t.reverse = "\x1b[7m";
    t.civis = "\x1b[?25l";
    t.expand = expand;
    return t;
}

TerminalStrings xterm256() {
    TerminalStrings t = ansiBase();
    t.sgr0 = "\x1b(B\x1b[m";
    // Three ranges: below 8 the plain codes, below 16 the bright ones, otherwise an index. Colour
    // 12 fails the first test, passes the second and becomes "9" followed by 12 - 8, so
    // "\x1b[94m".
    t.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    t.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    t.cnorm = "\x1b[?12l\x1b[?25h";
    t.cvvis = "\x1b[?12;25h";
    t.smacs = "\x1b(0";
    t.rmacs = "\x1b(B";
    // Pairs of characters: the line drawing letter, then the byte to send for it while the
    // alternate set is on. Here the two are equal.
    t.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    t.colours = 256;
    t.backColourErase = true;
    return t;
}

TerminalStrings xterm8() {
    TerminalStrings t = xterm256();
    // These strings have no branch for colours of 8 and up, so brightness has to come from bold.
    t.setaf = "\x1b[3%p1%dm";
    t.setab = "\x1b[4%p1%dm";
    t.colours = 8;
    return t;
}

// A description drawn in another colour form: the 256-colour table, direct
// colour, or none at all as with NO_COLOR on a colour terminal.
template <TerminalStrings (*base)(), Palette palette>
TerminalStrings inForm() {
    TerminalStrings t = base();
    t.palette = palette;
    return t;
}
constexpr auto xterm256Table = inForm<xterm256, Palette::table256>;
constexpr auto xtermDirect = inForm<xterm256, Palette::direct>;
constexpr auto xtermNoColour = inForm<xterm256, Palette::none>;
// xterm itself under TERM=xterm: a description of eight colours, the table drawn.
constexpr auto xterm8Table = inForm<xterm8, Palette::table256>;

TerminalStrings linuxConsole() {
    TerminalStrings t = xterm8();
    t.clear = "\x1b[H\x1b[J";
    // The reset ends with the shift-in byte, so it also leaves the alternate character set, as the
    // "\x1b(B" in the xterm reset does.
    t.sgr0 = "\x1b[m\x0f";
    t.civis = "\x1b[?25l\x1b[?1c";
    t.cnorm = "\x1b[?25h\x1b[?0c";
    t.cvvis = "\x1b[?25h\x1b[?8c";
    t.smacs = "\x0e";
    t.rmacs = "\x0f";
    // Loads the drawing set into G1 beforehand; smacs and rmacs then merely shift between G1 and
    // G0.
    t.enacs = "\x1b)0";
    t.acsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    return t;
}

// No back-colour erase, no ech, a very-visible string that leaves a hidden
// cursor hidden.
TerminalStrings screenLike() {
    TerminalStrings t = linuxConsole();
    // An erase now leaves the terminal's own colour rather than the current background, so the
    // writer must write coloured blanks out as spaces.
    t.backColourErase = false;
    t.ech.clear();
    t.cuu1 = "\x1bM";
    t.enacs = "\x1b(B\x1b)0";
    t.civis = "\x1b[?25l";
    t.cnorm = "\x1b[34h\x1b[?25h";
    t.cvvis = "\x1b[34l";
    return t;
}

TerminalStrings screenWithoutUtf8() {
    TerminalStrings t = screenLike();
    // Without UTF-8, glyphs outside ASCII have to go through the alternate set or be replaced by
    // an ASCII likeness.
    t.utf8 = false;
    return t;
}

TerminalStrings xtermWithoutUtf8() {
    TerminalStrings t = xterm8();
    t.utf8 = false;
    return t;
}

TerminalStrings withoutClear() {
    TerminalStrings t = xterm8();
    // The first clear is the terminal's string, the second empties it: the writer must blank the
    // screen by other means.
    t.clear.clear();
    return t;
}

// Its reset leaves the character set as it was.
TerminalStrings resetKeepsCharacterSet() {
    TerminalStrings t = xtermWithoutUtf8();
    // With no set selection in the reset, line drawing stays on until rmacs is sent.
    t.sgr0 = "\x1b[m";
    return t;
}

// No colours: reverse for a background, bold for a bright foreground. Its
// margins wrap at once, so the bottom-right cell cannot be written.
TerminalStrings monochrome() {
    TerminalStrings t = ansiBase();
    t.sgr0 = "\x1b[m";
    t.cnorm = "\x1b[?25h";
    t.ech.clear();
    // Without the glitch a character in the last column moves the cursor to the next line at once;
    // in the bottom row that would scroll.
    t.newlineGlitch = false;
    return t;
}

// -- a model of the terminal --------------------------------------------------

constexpr int ansiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// A direct colour in the model: this bit and 0xRRGGBB.
constexpr int direct = 1 << 24;

// The terminal colour a DOS colour should come out as.
int expectedColour(const TerminalStrings& t, int dos, bool foreground) {
    // The two RGB forms use the whole colour number. Otherwise DOS order becomes ANSI order: light
    // red, 12, has base 4 and becomes 1, plus 8 for a foreground on a terminal of sixteen colours,
    // so 9. With eight colours it stays 1, and compare() expects bold beside it.
    if (t.palette == Palette::direct) return direct | dosColourRgb(dos);
    if (t.palette == Palette::table256) return nearest256(dosColourRgb(dos));
    return ansiOfDos[dos & 7] + (foreground && t.colours >= 16 && (dos & 8) ? 8 : 0);
}

// Used for a cell and also for the pen, the settings the next character is written with. Colour -1
// is the terminal's own default, which is kept apart from 0, black that was set explicitly.
struct ModelCell {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
};

// Follows the strings of the descriptions above the way the terminal would;
// anything else it meets, or a scroll, is a fault.
class TerminalModel {
  public:
    TerminalModel(const TerminalStrings& t, int columns, int rows)
        : t_(t), columns_(columns), rows_(rows), cells_(columns * rows) {}

    // Rows and columns count from 0 here, while frames and cursor places given to the writer count
    // from 1.
    const ModelCell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool pendingWrap() const { return pending_; }
    // Hidden either by mode 25 or by size 1 in the console's "?1c" sequence; the console's civis
    // string uses both, so its cnorm has to undo both.
    bool cursorShown() const { return mode25_ && linuxSize_ != 1; }
    // The descriptions emphasise the cursor in three ways: mode 12, mode 34 switched off, or size
    // 8 in the "?8c" sequence.
    bool cursorEmphasised() const { return blink12_ || screen34Off_ || linuxSize_ == 8; }
    const std::string& fault() const { return fault_; }

    // Puts something else on the screen, as another program would.
    void scribble(std::mt19937& random) {
        // Touches cells, pen, cursor place and cursor visibility without the writer knowing, so
        // writer.forget() must follow before the next update is fed.
        for (int i = 0; i < 50; ++i) {
            ModelCell& c = cells_[random() % cells_.size()];
            c.glyph = "#";
            c.fg = static_cast<int>(random() % 8);
            c.bg = static_cast<int>(random() % 8);
            c.bold = random() % 2;
        }
        // A pen with every attribute on shows up a frame that does not begin with a reset, because
        // the first cells written would inherit it.
        pen_.fg = 3;
        pen_.bg = 5;
        pen_.bold = pen_.blink = pen_.reverse = true;
        row_ = static_cast<int>(random() % rows_);
        column_ = static_cast<int>(random() % columns_);
        mode25_ = random() % 2;
    }

    void feed(const std::string& bytes) {
        std::size_t i = 0;
        // Stops at the first fault, as the position and the cells mean nothing after it.
        while (i < bytes.size() && fault_.empty()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                i = escape(bytes, i);
            } else if (c == '\r') {
                column_ = 0, pending_ = false, ++i;
            } else if (c == '\n') {
                down(), ++i;
            } else if (c == '\b') {
                if (column_ > 0) --column_;
                // Going back or to the start of the line also cancels a wrap that was waiting.
                pending_ = false, ++i;
            } else if (c == 0x0e || c == 0x0f) {
                // Shift-out selects G1 and shift-in G0; which of them holds the drawing set is
                // decided by the "(" and ")" escapes.
                shifted_ = c == 0x0e, ++i;
            } else if (c < 0x20 || c == 0x7f) {
                fail("control byte " + std::to_string(c));
            } else {
                std::size_t length = 1;
                // The lead byte gives the length of a UTF-8 character: 0xE2, which starts the box
                // drawing characters, means three bytes. Without UTF-8 each byte is a glyph by
                // itself.
                if (t_.utf8 && c >= 0x80) length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
                std::string glyph = bytes.substr(i, length);
                const bool graphics = shifted_ ? g1Graphics_ : g0Graphics_;
                // Whatever the set maps, only a space comes out as typed.
                if (graphics && c != ' ') glyph = "acs:" + glyph;
                put(glyph);
                i += length;
            }
        }
    }

  private:
    void fail(const std::string& what) {
        // Keeps the first message, since later ones may just follow from it.
        if (fault_.empty()) fault_ = what;
    }

    void down() {
        pending_ = false;
        // The writer must never scroll, since that would shift rows it believes unchanged. The
        // column stays as it is, as for a bare line feed.
        if (++row_ >= rows_) fail("scrolled");
    }

    void put(const std::string& glyph) {
        if (pending_) {
            column_ = 0;
            down();
            if (!fault_.empty()) return;
        }
        ModelCell& c = cells_[row_ * columns_ + column_];
        c = pen_;
        c.glyph = glyph;
        if (column_ < columns_ - 1) {
            ++column_;
        } else if (!t_.autoMargins) {
            // No margins: the cursor stays in the last column.
        } else if (t_.newlineGlitch) {
            pending_ = true;
        } else {
            column_ = 0;
            down();
        }
    }

    void erase(int from, int to) {  // cell indexes, to excluded
        // Erased cells lose bold, blink and reverse whatever the pen holds; the background follows
        // the pen just on terminals with back-colour erase.
        ModelCell blank;
        if (t_.backColourErase) blank.bg = pen_.bg;
        for (int i = from; i < to; ++i) cells_[i] = blank;
    }

    std::size_t escape(const std::string& bytes, std::size_t i) {
        // Returns the index behind the sequence. After an unreadable one it returns the end of the
        // input instead, which ends feed().
        if (i + 1 >= bytes.size()) {
            fail("cut-off escape");
            return bytes.size();
        }
        const char kind = bytes[i + 1];
        if (kind == '(' || kind == ')') {
            // '0' is the line drawing set; another letter, such as the 'B' in rmacs, counts as
            // plain text.
            const bool graphics = i + 2 < bytes.size() && bytes[i + 2] == '0';
            (kind == '(' ? g0Graphics_ : g1Graphics_) = graphics;
            return i + 3;
        }
        if (kind == 'M') {
            pending_ = false;
            // Moves up one row with the column kept; from the top row a real terminal would scroll
            // down, so that is a fault.
            if (--row_ < 0) fail("scrolled back");
            return i + 2;
        }
        if (kind != '[') {
            fail("escape " + std::string(1, kind));
            return bytes.size();
        }
        std::size_t j = i + 2;
        const bool privateMode = j < bytes.size() && bytes[j] == '?';
        if (privateMode) ++j;
        // "3;5" is read as 3 and 5, and an empty place counts as 0. With no digits and no
        // semicolon the list stays empty, which lets the commands below apply their own defaults.
        std::vector<int> params;
        std::string number;
        for (; j < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';');
             ++j) {
            if (bytes[j] == ';') {
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += bytes[j];
            }
        }
        if (!number.empty() || !params.empty())
            params.push_back(number.empty() ? 0 : std::stoi(number));
        if (j >= bytes.size()) {
            fail("cut-off sequence");
            return bytes.size();
        }
        const char final = bytes[j];
        const int p = params.empty() ? 0 : params[0];
        // For movements and erase counts a missing or zero parameter means 1.
        const int n = std::max(p, 1);
        if (privateMode) {
            // One sequence may carry several modes: "\x1b[?12;25h" switches on both the blinking
            // and the cursor itself.
            for (const int mode : params) {
                if (final == 'h' || final == 'l') {
                    if (mode == 25)
                        mode25_ = final == 'h';
                    else if (mode == 12)
                        blink12_ = final == 'h';
                    else
                        fail("private mode " + std::to_string(mode));
                } else if (final == 'c') {
                    // The sizes that matter are 1, taken as hidden, and 8, taken as emphasised;
                    // cnorm sets 0, which is neither.
                    linuxSize_ = mode;
                } else {
                    fail("private sequence");
                }
            }
            return j + 1;
        }
        // Moves and erases cancel a waiting wrap. Colours and modes leave it waiting, so a colour
        // change after the last column does not move where the next character goes.
        if (final != 'm' && final != 'h' && final != 'l') pending_ = false;
        switch (final) {
            case 'H':
                // Row and column come counted from 1, and a missing one is 1, so a bare "\x1b[H"
                // goes to the top left.
                row_ = std::clamp((params.size() > 0 ? params[0] : 1) - 1, 0, rows_ - 1);
                column_ = std::clamp((params.size() > 1 ? params[1] : 1) - 1, 0, columns_ - 1);
                break;
            case 'A':
                row_ = std::max(row_ - n, 0);
                break;
            case 'B':
                row_ = std::min(row_ + n, rows_ - 1);
                break;
            case 'C':
                column_ = std::min(column_ + n, columns_ - 1);
                break;
            case 'D':
                column_ = std::max(column_ - n, 0);
                break;
            case 'G':
                column_ = std::clamp(n - 1, 0, columns_ - 1);
                break;
            case 'd':
                row_ = std::clamp(n - 1, 0, rows_ - 1);
                break;
            case 'K':
                // Erases from the cursor's own cell to the end of its row and does not move the
                // cursor.
                erase(row_ * columns_ + column_, (row_ + 1) * columns_);
                break;
            case 'X':
                // A count that reaches past the margin is cut off there and does not spill into
                // the next row.
                erase(row_ * columns_ + column_, row_ * columns_ + std::min(column_ + n, columns_));
                break;
            case 'J':
                // With 2 the whole screen goes, otherwise the part from the cursor on. The
                // console's clear string uses the second form, so it depends on the home movement
                // before it.
                if (p == 2)
                    erase(0, columns_ * rows_);
                else
                    erase(row_ * columns_ + column_, columns_ * rows_);
                break;
            case 'h':
            case 'l':
                if (p == 34)
                    screen34Off_ = final == 'l';
                else
                    fail("mode " + std::to_string(p));
                break;
            case 'm':
                sgr(params);
                break;
            default:
                fail(std::string("sequence ") + final);
        }
        return j + 1;
    }

    void sgr(std::vector<int> params) {
        // "\x1b[m" without parameters is the same as code 0, a reset; the list is taken by value
        // so that the 0 can be added.
        if (params.empty()) params.push_back(0);
        for (std::size_t k = 0; k < params.size(); ++k) {
            const int p = params[k];
            if (p == 0)
                pen_ = ModelCell{};
            else if (p == 1)
                pen_.bold = true;
            else if (p == 5)
                pen_.blink = true;
            else if (p == 7)
                pen_.reverse = true;
            else if (p >= 30 && p <= 37)
                pen_.fg = p - 30;
            else if (p >= 40 && p <= 47)
                pen_.bg = p - 40;
            else if (p >= 90 && p <= 97)
                pen_.fg = p - 90 + 8;
            else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                (p == 38 ? pen_.fg : pen_.bg) = params[k + 2];
                // Steps over the 5 and the colour index, which would otherwise be read as codes of
                // their own: the 5 as blink.
                k += 2;
            } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
                (p == 38 ? pen_.fg : pen_.bg) =
                    direct | params[k + 2] << 16 | params[k + 3] << 8 | params[k + 4];
                // Steps over the 2 and the three components. "38;2;255;255;85" ends as the direct
                // bit with 0xFFFF55.
                k += 4;
            } else {
                // A code that no description above uses is reported, so a wrongly joined sequence
                // cannot go unnoticed.
                fail("SGR " + std::to_string(p));
            }
        }
    }

    TerminalStrings t_;
    int columns_, rows_;
    std::vector<ModelCell> cells_;
    // Starts in the default colours without attributes, like a terminal after a reset.
    ModelCell pen_;
    int row_ = 0, column_ = 0;
    // Set when a character has filled the last column on a terminal with the newline glitch; the
    // cursor still reports that column.
    bool pending_ = false;
    bool shifted_ = false, g0Graphics_ = false, g1Graphics_ = false;
    // The cursor starts visible, so a writer that wants it hidden in the first frame has to say
    // so.
    bool mode25_ = true, blink12_ = false, screen34Off_ = false;
    int linuxSize_ = 0;
    std::string fault_;
};

// A file byte whose glyph in the file's code page is not 437's.
bool ownGlyph(std::uint8_t byte, bool fileText) {
    // The answer depends on the file code page selected at the moment. A byte that looks the same
    // in both pages counts as drawing and goes the usual 437 way.
    return fileText && cellCodePoint(byte, true) != cp437ToCodePoint(byte);
}

bool isBlank(std::uint8_t byte, bool fileText = false) {
    if (ownGlyph(byte, fileText)) {
        const char32_t c = cellCodePoint(byte, true);
        // A no-break space shows nothing either, so in file text it counts as blank wherever the
        // code page puts it.
        return c == ' ' || c == 0xA0;
    }
    // In code page 437 these three bytes show an empty cell.
    return byte == 0 || byte == ' ' || byte == 255;
}

// The glyph a cell should show on the terminal t.
std::string expectedGlyph(const TerminalStrings& t, std::uint8_t byte, bool fileText) {
    if (isBlank(byte, fileText)) return " ";
    // File text is tested before line drawing: a letter may share its byte with a frame piece in
    // 437, and without UTF-8 it must come out as "?" and not as that piece.
    if (ownGlyph(byte, fileText)) return t.utf8 ? cellUtf8(byte, true) : "?";
    if (t.utf8) return cp437ToUtf8(byte);
    const char letter = lineDrawingLetter(byte);
    const std::size_t at = letter == 0 ? std::string::npos : t.acsc.find(letter);
    // Letters stand at the even places of acsc. A hit at an odd place is the second half of a
    // pair, so the ASCII likeness is expected instead.
    if (at != std::string::npos && at % 2 == 0) return "acs:" + t.acsc.substr(at + 1, 1);
    return std::string(1, asciiGlyph(byte));
}

// Empty when the model shows the cells as the DOS screen would look there.
std::string compare(const TerminalStrings& t, const TerminalModel& model, const ScreenImage& cells,
                    int columns, int rows, int viewTop) {
    const bool colour = t.colours >= 8 && t.palette != Palette::none;
    const int black = colour ? expectedColour(t, 0, false) : 0;
    // Outside the screen the terminal stays blank, black or its own colour.
    for (int row = 0; row < rows; ++row) {
        for (int x = 0; x < columns; ++x) {
            const ModelCell& c = model.at(row, x);
            if ((x >= screenColumns || row >= screenRows - viewTop) &&
                (c.glyph != " " || (c.bg > 0 && c.bg != black) || c.reverse))
                return "outside, row " + std::to_string(row + 1) + " column " +
                       std::to_string(x + 1) + " shows '" + c.glyph + "' bg " +
                       std::to_string(c.bg);
        }
    }
    for (int row = 0; row < std::min(rows, screenRows - viewTop); ++row) {
        for (int x = 0; x < screenColumns; ++x) {
            const int at = ((row + viewTop) * screenColumns + x) * 2;
            const std::uint8_t byte = cells[at], attribute = cells[at + 1];
            const bool fileText = cells.fileText[at / 2];
            const ModelCell& c = model.at(row, x);
            if (t.autoMargins && !t.newlineGlitch && row == rows - 1 && x == screenColumns - 1)
                continue;  // a cell that cannot be written
            const int fore = attribute & 0x0F, back = (attribute >> 4) & 7;
            // A blank never blinks: the Linux console shows that as a bright background.
            const bool blank = isBlank(byte, fileText);
            bool right = c.glyph == expectedGlyph(t, byte, fileText) && (!blank || !c.blink);
            if (colour) {
                right = right && c.bg == expectedColour(t, back, false) && !c.reverse;
                if (!blank) {
                    const bool boldForBright = t.colours < 16 && t.palette == Palette::ansi;
                    // Bold text on its own colour would not show: black instead.
                    // Blocks and shades keep their colour for the pictures.
                    const bool picture =
                        (byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF);
                    const bool onItsOwn =
                        boldForBright && (fore & 8) && back != 0 && (fore & 7) == back && !picture;
                    right = right && c.fg == expectedColour(t, onItsOwn ? 0 : fore, true) &&
                            c.bold == (boldForBright && (fore & 8)) &&
                            c.blink == ((attribute & 0x80) != 0);
                }
            } else {
                const bool light = (back & 2) != 0;
                right = right && c.reverse == light;
                if (!blank)
                    right = right && c.bold == ((fore & 8) != 0 && (light || back == 0)) &&
                            c.blink == ((attribute & 0x80) != 0);
            }
            if (!right) {
                return "row " + std::to_string(row + viewTop + 1) + " column " +
                       std::to_string(x + 1) + ": byte " + std::to_string(byte) +
                       (fileText ? " (file text)" : "") + " attribute " +
                       std::to_string(attribute) + " shows '" + c.glyph + "' fg " +
                       std::to_string(c.fg) + " bg " + std::to_string(c.bg) +
                       (c.bold ? " bold" : "") + (c.blink ? " blink" : "") +
                       (c.reverse ? " reverse" : "");
            }
        }
    }
    return {};
}

// -- exact bytes ---------------------------------------------------------------

ScreenImage blankScreen(std::uint8_t attribute) {
    ScreenImage cells{};
    for (int i = 0; i < screenColumns * screenRows; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = attribute;
    }
    return cells;
}

void write(ScreenImage& cells, int x, int y, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Places count from 1. The row's end is not checked: text longer than its row runs on into
        // the next one, and past the last row it would leave the array.
        const int at = ((y - 1) * screenColumns + x - 1 + static_cast<int>(i)) * 2;
        cells[at] = static_cast<std::uint8_t>(text[i]);
        cells[at + 1] = attribute;
    }
}

// A hidden cursor is unplaced unless a case gives it a place.
struct Frame {
    // Shape 0 hides the cursor, 1 is the block used by fields and 2 the normal one.
    ScreenImage cells;
    int column = ScreenWriter::unplaced, row = ScreenWriter::unplaced, shape = 0;
};

struct BytesCase {
    const char* name;
    TerminalStrings (*terminal)();
    Frame before;  // drawn first, its bytes not checked
    Frame after;
    std::string bytes;
};

// Short name for a cursor without a place, given for both column and row.
constexpr int anywhere = ScreenWriter::unplaced;

Frame frame(std::uint8_t attribute, std::vector<std::pair<std::pair<int, int>, std::string>> texts,
            std::uint8_t textAttribute, int shape = 0, int column = ScreenWriter::unplaced,
            int row = ScreenWriter::unplaced) {
    // Texts are given as {{column, row}, text} and share one attribute, which may differ from that
    // of the blank screen around them.
    Frame f{blankScreen(attribute), column, row, shape};
    for (const auto& [at, text] : texts) write(f.cells, at.first, at.second, text, textAttribute);
    return f;
}

Frame withAttribute(Frame f, int x, int y, int length, std::uint8_t attribute) {
    // Works on its own copy, so one base frame can yield several variants, such as the two bar
    // positions.
    for (int i = 0; i < length; ++i)
        f.cells[((y - 1) * screenColumns + x - 1 + i) * 2 + 1] = attribute;
    return f;
}

TEST(ScreenWriter, SendsOnlyWhatChanged) {
    const Frame greyHi = frame(0x07, {{{1, 1}, "Hi"}}, 0x07);
    const Frame menu = frame(0x07, {{{10, 3}, "Alpha"}, {{10, 4}, "Beta "}}, 0x1F);
    // The bar is on row 3. Moving it redraws both rows: after the five letters of "Alpha" the
    // cursor is at column 15, a line feed takes it to row 4, and five steps left bring it back to
    // column 10.
    const Frame barOnAlpha = withAttribute(menu, 10, 3, 5, 0x70);
    const Frame barOnBeta = withAttribute(menu, 10, 4, 5, 0x70);
    // The expected strings assume the cursor where the first frame left it. After "Hi" it is at
    // column 3, so a single "\b" reaches the "i" and a full cursor address would be longer.
    const std::vector<BytesCase> cases = {
        {"one changed cell in the colours already set", xterm256, greyHi,
         frame(0x07, {{{1, 1}, "Ho"}}, 0x07), "\bo"},
        {"a colour change alone sends the foreground alone", xterm256, greyHi,
         withAttribute(greyHi, 2, 1, 1, 0x0E), "\b\x1b[93mi"},
        {"blanks take whatever foreground is set", xterm256, frame(0x17, {{{1, 1}, "AxxxB"}}, 0x1E),
         frame(0x17, {{{1, 1}, "A"}, {{5, 1}, "B"}}, 0x1E), "\x1b[1;2H   "},
        {"bar moves down a row: background and foreground of both rows", xterm256, barOnAlpha,
         barOnBeta, "\x1b[3;10HAlpha\n\x1b[5D\x1b[30;47mBeta "},
        {"unchanged cells in the same look are written through", xterm256,
         frame(0x07, {{{1, 5}, "abcdef"}}, 0x07), frame(0x07, {{{1, 5}, "aXcYef"}}, 0x07),
         "\raXcY"},
        {"trailing blanks go by erase to the end of the line", xterm256,
         frame(0x07, {{{1, 2}, "a long line of text here"}}, 0x07),
         frame(0x07, {{{1, 2}, "a"}}, 0x07), "\ra \x1b[K"},
        {"without back-colour erase the blanks are written", screenLike,
         frame(0x07, {{{1, 2}, "abcdefghijkl"}}, 0x07), frame(0x07, {{{1, 2}, "a"}}, 0x07),
         "\x1b[2;2H           "},
        {"eight colours: bright is bold on the base colour", linuxConsole,
         frame(0x07, {{{1, 1}, "Hi"}}, 0x07), frame(0x07, {{{1, 1}, "Hi"}}, 0x0E),
         "\r\x1b[33;1mHi"},
        {"eight colours: back to dark takes the reset and both colours again", linuxConsole,
         frame(0x07, {{{1, 1}, "Hi"}}, 0x0E), frame(0x07, {{{1, 1}, "Hi"}}, 0x06),
         "\r\x1b[m\x0f\x1b[33;40mHi"},
        {"blink off takes the reset, and a blank after it its background alone", xterm256,
         frame(0x07, {{{1, 1}, "H"}}, 0x87),
         withAttribute(frame(0x07, {{{1, 1}, "H"}}, 0x07), 2, 1, 1, 0x17),
         "\b\x1b(B\x1b[0;37;40mH\x1b[44m "},
        {"a blank after a blinking cell is drawn without the blink", xterm256,
         frame(0x07, {{{1, 1}, "H"}}, 0x87),
         withAttribute(frame(0x07, {{{1, 1}, "H"}}, 0x87), 2, 1, 1, 0x97), "\x1b(B\x1b[0;44m "},
        {"a field opens: the block cursor shown with one string", xterm256, greyHi,
         frame(0x07, {{{1, 1}, "Hi"}}, 0x07, 1, 5, 3), "\x1b[3;5H\x1b[?25h"},
        {"where the block string does not show the cursor, normal first", screenLike, greyHi,
         frame(0x07, {{{1, 1}, "Hi"}}, 0x07, 1, 5, 3), "\x1b[3;5H\x1b[34h\x1b[?25h\x1b[34l"},
        {"block to normal cursor, same place", xterm256,
         frame(0x07, {{{1, 1}, "Hi"}}, 0x07, 1, 5, 3), frame(0x07, {{{1, 1}, "Hi"}}, 0x07, 2, 5, 3),
         "\x1b[?12l\x1b[?25h"},
        {"hiding the cursor comes first", xterm256, frame(0x07, {}, 0x07, 2, 5, 3),
         frame(0x07, {{{1, 1}, "x"}}, 0x07, 0), "\x1b[?25l\x1b[H\x1b[37mx"},
        {"line drawing goes through the alternate set without UTF-8", xtermWithoutUtf8, greyHi,
         frame(0x07, {{{1, 1}, "Hi\xc4\xc4"}}, 0x07), "\x1b(0qq\x1b(B"},
        {"nothing changed, nothing sent", xterm256, greyHi, greyHi, ""},
    };
    for (const auto& c : cases) {
        ScreenWriter writer(c.terminal());
        // The first update contains the reset and the clear; it brings the writer to a known state
        // so that the second returns the difference alone.
        writer.update(c.before.cells, c.before.column, c.before.row, c.before.shape, 0);
        EXPECT_EQ(writer.update(c.after.cells, c.after.column, c.after.row, c.after.shape, 0),
                  c.bytes)
            << c.name;
    }
}

TEST(ScreenWriter, FirstFrameAndEachForgottenOneStartFromAReset) {
    ScreenWriter writer(xterm256());
    const Frame f = frame(0x07, {{{1, 1}, "Hi"}}, 0x1F);
    // Cursor hidden, attributes reset, black set for the clear, then only
    // the cells that are not black blanks.
    const std::string whole = "\x1b[?25l\x1b(B\x1b[0;40m\x1b[H\x1b[2J\x1b[97;44mHi";
    EXPECT_EQ(writer.update(f.cells, anywhere, anywhere, 0, 0), whole);
    writer.forget();
    EXPECT_EQ(writer.update(f.cells, anywhere, anywhere, 0, 0), whole);
    // A new size makes the writer forget the screen as well, even though the text in row 1 is
    // visible in either size.
    writer.setSize(screenColumns, 24);
    EXPECT_EQ(writer.update(f.cells, anywhere, anywhere, 0, 0), whole);
}

TEST(Palette, FormChosenFromTheTerminalAndTheSettings) {
    // The cases fix an order of precedence: a non-empty NO_COLOR wins over the choice "terminal",
    // which wins over COLORTERM, and a terminal with no colours gets none whatever COLORTERM says.
    // An unknown choice or COLORTERM value is ignored.
    const struct {
        int colours;
        bool rgb;
        const char* colorTerm;
        bool xterm;
        const char *choice, *noColor;
        Palette palette;
    } cases[] = {
        {256, false, nullptr, false, nullptr, nullptr, Palette::table256},
        // xterm itself under its default TERM of eight colours.
        {8, false, nullptr, true, nullptr, nullptr, Palette::table256},
        {8, false, nullptr, true, "terminal", nullptr, Palette::ansi},
        {256, false, "truecolor", false, nullptr, nullptr, Palette::direct},
        {8, false, "24bit", false, nullptr, nullptr, Palette::direct},
        {256, true, nullptr, false, nullptr, nullptr, Palette::direct},
        {256, false, "yes", false, nullptr, nullptr, Palette::table256},
        {16, false, nullptr, false, nullptr, nullptr, Palette::ansi},
        {8, false, nullptr, false, nullptr, nullptr, Palette::ansi},
        {0, false, "truecolor", false, nullptr, nullptr, Palette::none},
        {256, false, "truecolor", false, "terminal", nullptr, Palette::ansi},
        {256, false, nullptr, false, "something else", nullptr, Palette::table256},
        {256, false, "truecolor", false, "terminal", "1", Palette::none},
        // Set but empty does not count.
        {256, false, nullptr, false, nullptr, "", Palette::table256},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choosePalette(c.colours, c.rgb, c.colorTerm, c.xterm, c.choice, c.noColor),
                  c.palette)
            << c.colours << " colours, rgb " << c.rgb << ", COLORTERM "
            << (c.colorTerm ? c.colorTerm : "unset") << ", xterm " << c.xterm
            << ", VARNOSET_PALETTE " << (c.choice ? c.choice : "unset") << ", NO_COLOR "
            << (c.noColor ? c.noColor : "unset");
    }
}

TEST(Palette, DosColoursInTheTwoHundredFiftySixColourTable) {
    // All answers lie at 16 or above, clear of the first sixteen entries, which users commonly
    // redefine. Colour 1 has blue at 170: entry 19 is 16 + 3, the cube's blue level of 175. Light
    // grey, 170 in each component, lands in the grey ramp at 248, which is 168.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(nearest256(dosColourRgb(c)), expected[c]) << "colour " << c;
}

TerminalStrings linuxSixteen() {
    TerminalStrings t = linuxConsole();
    // Just the foreground gets sixteen colours. A DOS background has three bits, so the
    // eight-colour setab is enough.
    t.setaf = xterm256().setaf;
    t.colours = 16;
    return t;
}

// The settings a cell in each DOS attribute is written with, on a screen of
// black blanks: white on grey (a bar), yellow on blue, black on cyan,
// blinking white on black (the field cursor), white on blue (a button).
TEST(Palette, SettingsOfADosAttributeInEachForm) {
    const struct {
        const char* form;
        TerminalStrings (*terminal)();
        std::uint8_t attribute;
        std::string bytes;
    } cases[] = {
        // White on light grey would be bold on the same colour: black shows it.
        {"8 colours", linuxConsole, 0x7F, "\x1b[30;47;1mx"},
        {"8 colours", linuxConsole, 0x1F, "\x1b[37;44;1mx"},
        {"8 colours", linuxConsole, 0x19, "\x1b[30;44;1mx"},
        {"8 colours", linuxConsole, 0x08, "\x1b[30;1mx"},
        {"8 colours", linuxConsole, 0x1E, "\x1b[33;44;1mx"},
        {"8 colours", linuxConsole, 0x30, "\x1b[30;46mx"},
        {"16 colours", linuxSixteen, 0x7F, "\x1b[97;47mx"},
        {"16 colours", linuxSixteen, 0x1E, "\x1b[93;44mx"},
        {"16 colours", linuxSixteen, 0x8F, "\x1b[97;5mx"},
        {"256 colours", xterm256Table, 0x7F, "\x1b[38;5;231;48;5;248mx"},
        {"256 colours", xterm256Table, 0x1E, "\x1b[38;5;227;48;5;19mx"},
        {"256 colours", xterm256Table, 0x30, "\x1b[38;5;16;48;5;37mx"},
        {"256 colours", xterm256Table, 0x6F, "\x1b[38;5;231;48;5;130mx"},
        {"direct", xtermDirect, 0x7F, "\x1b[38;2;255;255;255;48;2;170;170;170mx"},
        {"direct", xtermDirect, 0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170mx"},
        {"direct", xtermDirect, 0x30, "\x1b[38;2;0;0;0;48;2;0;170;170mx"},
        {"monochrome", monochrome, 0x7F, "\x1b[1;7mx"},
        {"monochrome", monochrome, 0x1F, "x"},
        {"monochrome", monochrome, 0x0F, "\x1b[1mx"},
        {"monochrome", monochrome, 0x30, "\x1b[7mx"},
        {"monochrome", monochrome, 0x8F, "\x1b[1;5mx"},
        {"NO_COLOR", xtermNoColour, 0x7F, "\x1b[1;7mx"},
        {"NO_COLOR", xtermNoColour, 0x1E, "x"},
        {"NO_COLOR", xtermNoColour, 0x07, "x"},
    };
    for (const auto& c : cases) {
        ScreenWriter writer(c.terminal());
        const Frame black = frame(0x00, {}, 0x00);
        // After this the background is already black and the cursor is at the top left. The
        // expected bytes therefore contain no movement, and a black background is not sent again:
        // 0x8F with sixteen colours gives "97;5" without a 40.
        writer.update(black.cells, anywhere, anywhere, 0, 0);
        const Frame one = frame(0x00, {{{1, 1}, "x"}}, c.attribute);
        EXPECT_EQ(writer.update(one.cells, anywhere, anywhere, 0, 0), c.bytes)
            << c.form << ", attribute " << static_cast<int>(c.attribute);
    }
}

TEST(Palette, JoinsOnlyPlainSelectGraphicRenditions) {
    const struct {
        std::string out, sgr, joined;
    } cases[] = {
        {"\x1b[37m", "\x1b[44m", "\x1b[37;44m"},
        {"\x1b(B\x1b[m", "\x1b[44m", "\x1b(B\x1b[0;44m"},
        {"\x1b[m\x0f", "\x1b[44m", "\x1b[m\x0f\x1b[44m"},
        {"\x1b[H", "\x1b[44m", "\x1b[H\x1b[44m"},
        {"", "\x1b[1m", "\x1b[1m"},
        {"\x1b[1m", "\x1b[2 q", "\x1b[1m\x1b[2 q"},
    };
    for (const auto& c : cases) {
        std::string out = c.out;
        // Joining requires that the text so far ends in a select graphic rendition and that the
        // new string is one. An empty "\x1b[m" gets an explicit 0 when joined, a shift-in byte
        // after the reset prevents it, and so does a new string ending in "q".
        appendSgr(out, c.sgr);
        EXPECT_EQ(out, c.joined);
    }
}

TEST(ScreenWriter, ParsesWhetherAStringShowsTheCursor) {
    EXPECT_TRUE(setsPrivateMode("\x1b[?12;25h", 25));
    EXPECT_TRUE(setsPrivateMode("\x1b[?25h\x1b[?8c", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[34l", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[?25l", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[?125h", 25));
    // Leading zeros, a run past any mode, empty parameters, a sign.
    EXPECT_TRUE(setsPrivateMode("\x1b[?0025h", 25));
    EXPECT_TRUE(setsPrivateMode("\x1b[?99999999999;25h", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[?99999999925h", 25));
    EXPECT_TRUE(setsPrivateMode("\x1b[?;25;h", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[?+25h", 25));
    EXPECT_FALSE(setsPrivateMode("\x1b[?25 h", 25));
}

// -- round trip over random frames ----------------------------------------------

// Changes like the program's: windows with frames and text, moving bars,
// scrolled lists, single cells, whole clears.
void change(ScreenImage& cells, std::mt19937& random) {
    // Gives 0 to n - 1; n must be above 0 because it is a divisor.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Frame pieces, and bytes that are letters or a blank in 852 and 866.
    const std::uint8_t pool[] = {'a', 'Z', '0', ' ', 0,   255, 196, 179, 218, 191, 192,
                                 217, 205, 186, 201, 187, 176, 178, 219, 130, 1,   24,
                                 25,  251, 227, 181, 159, 240, 224, 160, 213};
    // The entries are single bytes, so sizeof is also their number.
    auto anyByte = [&] { return pool[pick(sizeof pool)]; };
    auto anyAttribute = [&] {
        const int kinds[] = {0x07, 0x1F, 0x70, 0x7F, 0x0E, 0x4F, 0x87, 0x9E, 0x00, 0x08};
        // A third of the draws take one of the 256 attributes, the others a typical one. The 10
        // must stay equal to the number of entries in kinds.
        return static_cast<std::uint8_t>(pick(3) == 0 ? pick(256) : kinds[pick(10)]);
    };
    auto set = [&](int x, int y, std::uint8_t byte, std::uint8_t attribute, bool fileText = false) {
        // x and y count from 0 here, unlike in write().
        cells[(y * screenColumns + x) * 2] = byte;
        cells[(y * screenColumns + x) * 2 + 1] = attribute;
        cells.fileText[y * screenColumns + x] = fileText;
    };
    // Each of the first four kinds comes up once in seven draws on average, the few single cells
    // in the remaining three.
    switch (pick(7)) {
        case 0: {  // a window
            const int left = pick(70), top = pick(20);
            // The widest draw ends at left + 2 + (80 - left - 3) = 79, the last column counted
            // from 0; the height is limited in the same way. At least one inner row and column
            // remain.
            const int right = left + 2 + pick(screenColumns - left - 2);
            const int bottom = top + 2 + pick(screenRows - top - 2);
            const std::uint8_t attribute = anyAttribute();
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    const bool edge = y == top || y == bottom || x == left || x == right;
                    set(x, y, edge ? (y == top || y == bottom ? 205 : 186) : ' ', attribute);
                }
            }
            // Up to eleven random characters in the first inner row, stopped before the right
            // edge, with drawing bytes and file text mixed in one line.
            for (int x = left + 1; x < right && x < left + 12; ++x)
                set(x, top + 1, anyByte(), attribute, pick(2) == 0);
            break;
        }
        case 1: {  // a bar
            const int y = pick(screenRows), x = pick(60);
            const std::uint8_t attribute = anyAttribute();
            // Only the attributes change, as when a highlight moves over text. The start is at
            // most 59, so twenty cells end at column 78 or before.
            for (int i = 0; i < 20; ++i) cells[(y * screenColumns + x + i) * 2 + 1] = attribute;
            break;
        }
        case 2: {  // a list scrolled by one row
            // Going down the rows, each one is read before the next step overwrites it. The file
            // text flag moves with its byte, as the byte could otherwise stand for another glyph.
            for (int y = 3; y < 22; ++y)
                for (int x = 20; x < 60; ++x)
                    set(x, y, cells[((y + 1) * screenColumns + x) * 2],
                        cells[((y + 1) * screenColumns + x) * 2 + 1],
                        cells.fileText[(y + 1) * screenColumns + x]);
            break;
        }
        case 3:  // whole clear
            cells = blankScreen(anyAttribute());
            break;
        default: {  // a few cells
            const int n = 1 + pick(6);
            for (int i = 0; i < n; ++i)
                set(pick(screenColumns), pick(screenRows), anyByte(), anyAttribute(), pick(2) == 0);
            break;
        }
    }
}

struct RoundTripCase {
    const char* name;
    TerminalStrings (*terminal)();
    // With 24 rows the terminal is shorter than the DOS screen, and the view can begin at its
    // first or second row.
    int rows;
    int columns = screenColumns;
};

TEST(ScreenWriter, TerminalShowsEveryFrameOverRandomChanges) {
    const RoundTripCase cases[] = {
        {"xterm-256color", xterm256, 25},
        {"xterm-256color, the 256-colour table", xterm256Table, 25},
        {"xterm, direct colour", xtermDirect, 25},
        {"xterm as TERM=xterm, the table", xterm8Table, 25},
        {"xterm with NO_COLOR", xtermNoColour, 25},
        {"xterm, 8 colours", xterm8, 25},
        {"xterm, wider and taller", xterm256, 30, 100},
        {"linux console", linuxConsole, 25},
        {"screen, no bce", screenLike, 25},
        {"screen without UTF-8", screenWithoutUtf8, 25},
        {"xterm without UTF-8", xtermWithoutUtf8, 25},
        {"reset that keeps the character set", resetKeepsCharacterSet, 25},
        {"monochrome, no xenl", monochrome, 25},
        {"no clear string", withoutClear, 25},
        {"xterm at 80x24", xterm256, 24},
        {"linux at 80x24", linuxConsole, 24},
        {"xterm with more rows", xterm256, 30},
        {"the Windows console", windowsConsole::consoleVtStrings, 25},
        {"the Windows console, wider", windowsConsole::consoleVtStrings, 30, 120},
    };
    // Each seed in a code page of its own: file text and drawing side by side.
    const int codePages[] = {437, 866, 852};
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const CodePageChoice page(codePages[seed - 1]);
            ASSERT_TRUE(page.chosen) << page.error;
            const TerminalStrings t = c.terminal();
            ScreenWriter writer(t);
            writer.setSize(c.columns, c.rows);
            TerminalModel model(t, c.columns, c.rows);
            std::mt19937 random(seed);
            ScreenImage cells = blankScreen(0x07);
            for (int step = 0; step < 120; ++step) {
                change(cells, random);
                if (random() % 4 == 0) change(cells, random);
                if (random() % 25 == 0) {
                    model.scribble(random);
                    writer.forget();
                }
                const int shape = static_cast<int>(random() % 3);
                const int column = 1 + static_cast<int>(random() % screenColumns);
                const int row = 1 + static_cast<int>(random() % screenRows);
                const int viewTop = c.rows < screenRows ? static_cast<int>(random() % 2) : 0;
                model.feed(writer.update(cells, column, row, shape, viewTop));
                const std::string where = std::string(c.name) + " seed " + std::to_string(seed) +
                                          " CP" + std::to_string(fileCodePage()) + " step " +
                                          std::to_string(step);
                ASSERT_EQ(model.fault(), "") << where;
                ASSERT_EQ(compare(t, model, cells, c.columns, c.rows, viewTop), "") << where;
                const int shownRow = row - 1 - viewTop;
                const bool visible = shape != 0 && shownRow >= 0 && shownRow < c.rows;
                ASSERT_EQ(model.cursorShown(), visible) << where;
                if (visible) {
                    // Mode 12 joined to 25 is left out: the field blinks by itself.
                    const bool joined = t.cvvis.find(';') != std::string::npos;
                    ASSERT_EQ(model.cursorEmphasised(), shape == 1 && !t.cvvis.empty() && !joined)
                        << where;
                }
                // Hidden too, the cursor rests where it was put, for a screen reader.
                if (shownRow >= 0 && shownRow < c.rows) {
                    ASSERT_FALSE(model.pendingWrap()) << where;
                    ASSERT_EQ(model.row(), shownRow) << where;
                    ASSERT_EQ(model.column(), column - 1) << where;
                }
            }
        }
    }
}

}  // namespace
