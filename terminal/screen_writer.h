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
#include "terminal/screen_tables.h"

// Whether text sets the DEC private mode (Escape [ ? ... h): a cvvis that
// sets mode 25 shows a hidden cursor by itself.
bool setsPrivateMode(const std::string& text, int mode);

// Appends a Select Graphic Rendition sequence, joined into the one that out
// ends with where both are plain ones: one sequence instead of two.
void appendSgr(std::string& out, std::string_view sgr);

class ScreenWriter {
  public:
    using Look = ScreenTables::Look;

    explicit ScreenWriter(TerminalStrings strings);

    // How text in the attribute is shown; lookOf: any byte, pictures too.
    const Look& look(std::uint8_t attribute) const { return tables_.look(attribute); }
    const Look& lookOf(std::uint8_t byte, std::uint8_t attribute) const {
        return tables_.lookOf(byte, attribute);
    }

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
    using GlyphNumber = ScreenTables::GlyphNumber;
    using Glyph = ScreenTables::Glyph;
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
    void setLook(std::string& out, State& s, GlyphNumber glyph, std::uint8_t attribute, bool blank);
    void putGlyph(std::string& out, State& s, GlyphNumber glyph);
    void clearAll(std::string& out, State& s);
    std::string render(State& s, const ScreenImage& cells, int viewTop, bool clearFirst,
                       int cursorRow, int cursorColumn);
    void renderRow(std::string& out, State& s, const Line& line, int row);
    int renderBlanks(std::string& out, State& s, const Line& line, int row, int x);

    TerminalStrings t_;
    ScreenTables tables_;
    bool sgr0ClearsAcs_ = false;
    bool cvvisShows_ = false;
    bool cvvisJoined_ = false;  // cvvis sets mode 25 and others in one sequence
    // Expansions kept for reuse; cup is expanded afresh each time, since
    // its 2000 forms would outweigh the rest of the writer.
    Cache hpa_, vpa_, cuf_, cub_, cuu_, cud_, ech_;

    int columns_ = screenColumns, rows_ = screenRows;
    State state_;
    bool known_ = false;
    int visibility_ = -1;  // 0 hidden, 1 normal, 2 very visible; -1 unknown
};
