// Turns the 80x25 DOS screen (code page 437 drawing, file text in the file's
// code page) into the bytes a terminal needs to show it. It remembers what
// the terminal shows (cells, colours, cursor) between updates, so each update
// sends only the cells that changed, only the colour settings that differ,
// and the cheapest cursor moves the terminal's own strings allow. It never
// touches a terminal: the strings and their parameter expansion are given, so
// it can be checked against a model of the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

// How the sixteen DOS colours are drawn. ansi: the terminal's own sixteen (or
// eight, bright as bold); table256: the nearest entries of the 256-colour
// table; direct: their exact values (38;2;r;g;b); none: without colours.
enum class Palette { none, ansi, table256, direct };

// The form a terminal gets: colours (terminfo's colors), rgb (its RGB flag),
// xterm (the terminal is xterm itself, or mlterm: both draw 256 colours
// whatever their TERM says), and the settings COLORTERM,
// VARNOSET_PALETTE and NO_COLOR (null if unset).
Palette choosePalette(int colours, bool rgb, const char* colorTerm, bool xterm, const char* choice,
                      const char* noColor);
// A DOS colour (0-15) as 0xRRGGBB, and the entry of the 256-colour table
// (16-255, whose values every such terminal shares) nearest to it.
int dosColourRgb(int colour);
int nearest256(int rgb);

// A terminal's description, as its terminfo entry gives it. An empty string is
// a capability the terminal lacks.
struct TerminalStrings {
    // Cursor motion; cup, hpa, vpa and the counted forms take parameters.
    std::string cup, home, cr, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1;
    std::string clear, el, ech;
    std::string sgr0, setaf, setab, bold, blink, reverse;
    std::string civis, cnorm, cvvis;
    std::string smacs, rmacs, acsc, enacs;
    int colours = 0;
    Palette palette = Palette::ansi;  // used where colours and setaf allow
    bool backColourErase = false;     // bce: an erase fills with the current background
    bool autoMargins = true;          // am
    bool newlineGlitch = true;        // xenl: the last column waits to wrap
    bool utf8 = true;                 // the terminal shows UTF-8 (the locale says so)
    // Fills in a parameterised string; the terminal backend passes tiparm.
    std::function<std::string(const std::string& text, int first, int second)> expand;
    // Columns a code point takes (wcwidth); unset, each takes one.
    std::function<int(char32_t)> glyphWidth;
};

// The ASCII look-alike of a code page 437 byte, for terminals without UTF-8.
char asciiGlyph(std::uint8_t byte);
// The VT100 line-drawing letter (as in acsc) that shows a byte, or 0.
char lineDrawingLetter(std::uint8_t byte);
// Whether text sets the DEC private mode (Escape [ ? ... h): a cvvis that
// sets mode 25 shows a hidden cursor by itself.
bool setsPrivateMode(const std::string& text, int mode);

// Appends a Select Graphic Rendition sequence, joined into the one that out
// ends with where both are plain ones: one sequence instead of two.
void appendSgr(std::string& out, std::string_view sgr);

class ScreenWriter {
  public:
    // How a cell's attribute is shown: colour keys (-1 without colours; equal
    // keys send the same colour) and the attributes set.
    struct Look {
        int fg = -1, bg = -1;
        bool bold = false, blink = false, reverse = false;
    };

    explicit ScreenWriter(TerminalStrings strings);

    // How text in the attribute is shown; lookOf: any byte, pictures too.
    const Look& look(std::uint8_t attribute) const { return looks_[attribute]; }
    const Look& lookOf(std::uint8_t byte, std::uint8_t attribute) const;

    // The terminal's size in cells; what it shows is forgotten.
    void setSize(int columns, int rows);
    // Something else wrote to the terminal (a reset, a resume, a message):
    // its cells, attributes and cursor are unknown and the next update
    // repaints it whole.
    void forget();
    // The bytes that make the terminal show screen rows viewTop+1 onwards
    // from its first row, with the cursor at the 1-based screen position in
    // the given shape (0 hidden, 1 block, 2 normal). A hidden cursor rests
    // there too, unless its position is unplaced: then wherever the writes end.
    static constexpr int unplaced = 0;
    std::string update(const ScreenImage& cells, int cursorColumn, int cursorRow, int cursorShape,
                       int viewTop);

  private:
    static constexpr std::int8_t no = 0, yes = 1, unsure = -1;
    struct Pen {
        int fg = -1, bg = -1;  // -1: not one the writer set
        std::int8_t bold = unsure, blink = unsure, reverse = unsure, acs = unsure;
    };
    static constexpr int cellCount = screenColumns * screenRows;
    // A cell's glyph: its byte, or 256 + the byte for file text whose glyph in
    // the file's code page is not 437's.
    using GlyphNumber = std::uint16_t;
    static constexpr int glyphCount = 512;
    struct Line {
        std::array<GlyphNumber, screenColumns> glyph{};
        std::array<std::uint8_t, screenColumns> attribute{};
    };
    struct State {
        std::array<std::uint32_t, cellCount> shown{};  // appearance of each cell
        Pen pen;
        int row = 0, column = 0;
        bool placed = false;  // whether row and column are known
    };
    struct Glyph {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;
        bool alternate = false;  // drawn in the alternate character set
        bool blank = false;      // shows nothing but its background
        std::string_view text() const { return {bytes.data(), length}; }
    };
    static constexpr std::uint32_t unknownCell = 0xFFFFFFFF;
    struct Cache {
        std::vector<std::string> values;
        std::vector<bool> filled;
    };
    // The shortest of the strings offered that is shorter than limit.
    struct Shortest {
        explicit Shortest(std::size_t most = static_cast<std::size_t>(-1)) : limit(most) {}
        std::size_t limit;
        std::string text;
        bool found = false;
        void offer(const std::string& candidate);  // empty: a way this terminal lacks
    };

    // The colour key of each DOS colour: the first with the same setting.
    struct ColourKeys {
        std::array<int, 16> foreground{}, background{};
    };
    ColourKeys buildColours(Palette palette);
    void buildLooks(Palette palette, const ColourKeys& keys);
    void buildGlyphs();
    void sizeCaches();

    static Line lineOf(const ScreenImage& cells, int row);
    std::uint32_t appearance(GlyphNumber glyph, std::uint8_t attribute) const;
    bool looksRight(const State& s, GlyphNumber glyph, std::uint8_t attribute) const;
    bool unwritable(int row, int column) const;
    const std::string& expanded(Cache& cache, const std::string& text, int index, int first,
                                int second);
    std::string repeated(const std::string& one, int times, std::size_t limit) const;
    void vertical(int from, int to, Shortest& best);
    void forward(const State& s, int row, int from, int to, const Line* line, Shortest& best);
    void horizontal(const State& s, int row, int from, int to, const Line* line, Shortest& best);
    void moveTo(std::string& out, State& s, int row, int column, const Line* line);
    // A file's letter (a glyph past 255) is never one of 437's pictures.
    const Look& glyphLook(GlyphNumber glyph, std::uint8_t attribute) const;
    void setLook(std::string& out, State& s, GlyphNumber glyph, std::uint8_t attribute, bool blank);
    void putGlyph(std::string& out, State& s, GlyphNumber glyph);
    void clearAll(std::string& out, State& s);
    std::string render(State& s, const ScreenImage& cells, int viewTop, bool clearFirst,
                       int cursorRow, int cursorColumn);
    void renderRow(std::string& out, State& s, const Line& line, int row);
    int renderBlanks(std::string& out, State& s, const Line& line, int row, int x);

    TerminalStrings t_;
    bool colour_ = false;
    bool acs_ = false;  // line drawing goes through the alternate character set
    bool sgr0ClearsAcs_ = false;
    bool cvvisShows_ = false;
    bool cvvisJoined_ = false;  // cvvis sets mode 25 and others in one sequence
    std::array<Look, 256> looks_{};
    std::array<Look, 256> pictureLooks_{};  // blocks and shades
    std::array<Glyph, glyphCount> glyphs_{};
    // Expansions kept for reuse; cup is expanded afresh each time, since
    // its 2000 forms would outweigh the rest of the writer.
    Cache hpa_, vpa_, cuf_, cub_, cuu_, cud_, ech_;
    // The colour settings by key (a DOS colour number).
    std::array<std::string, 16> foreground_, background_;

    int columns_ = screenColumns, rows_ = screenRows;
    State state_;
    bool known_ = false;
    int visibility_ = -1;  // 0 hidden, 1 normal, 2 very visible; -1 unknown
};
