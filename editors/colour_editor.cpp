#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_lines.h"
#include "config/line_helpers.h"
#include "console/code_page.h"
#include "console/console.h"
#include "console/decimal.h"
#include "editors/editors.h"
#include "ui/click_map.h"
#include "ui/list_bar.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

namespace {

constexpr int colourCount = 10;
constexpr int nameLength = 12;
constexpr int firstRow = 4;
// Rows 23 and 24 hold the instructions; a longer list scrolls under the bar.
constexpr int visibleRows = 19;
constexpr int wordColumn = 3;
constexpr int white = 15;
constexpr int blinkingMagenta = 133;
constexpr int barMoves = 20;

using ColourText = std::array<char, 3>;

struct Schemes {
    int count = 0;
    std::vector<std::int16_t> lines;
    std::vector<std::array<ColourText, colourCount>> colours;
    std::vector<FixedText<nameLength + 1>> names;
    ListCursor list{highlightRow, firstRow, visibleRows, barMoves};
};

int lineOf(const Schemes& s, int scheme) {
    return s.lines[static_cast<std::size_t>(scheme)];
}

// Where the scheme lines are: every Colors keyword line, commented out or not.
bool findSchemeLines(std::vector<std::int16_t>& lines) {
    return tryGrow([&] {
        lines.clear();
        for (int i = firstLine(); i < lineEnd(); i = nextLine(i))
            if (isKeywordLine(i, Keyword::colours)) lines.push_back(static_cast<std::int16_t>(i));
    });
}

// The first ten runs of digits. A run of more than three digits shows its
// first three and stays one number; a missing number shows three blanks.
std::array<ColourText, colourCount> readColours(std::string_view line) {
    std::array<ColourText, colourCount> colours{};
    std::size_t position = 0;
    for (ColourText& text : colours) {
        text = {' ', ' ', ' '};
        while (position < line.size() && !isDecimalDigit(line[position])) ++position;
        std::size_t digits = 0;
        while (position < line.size() && isDecimalDigit(line[position])) {
            if (digits < text.size()) text[digits++] = line[position];
            ++position;
        }
    }
    return colours;
}

FixedText<nameLength + 1> readName(std::string_view line) {
    // Past the keyword and its one blank, space or tab.
    const std::string text = keywordValue(line, keywordText(Keyword::colours));
    std::size_t position = 0;
    // A name starts at a letter of the file's code page: É and Ж are letters.
    while (position < text.size() && !isFileLetter(static_cast<std::uint8_t>(text[position])))
        ++position;
    std::string name;
    while (position < text.size() && text[position] != '\n' && name.size() < nameLength)
        name += text[position++];
    name.resize(nameLength, ' ');
    return FixedText<nameLength + 1>(name);
}

int attributeOf(const ColourText& text) {
    // readColours puts the digits first and blanks after them.
    return readDecimal({text.data(), text.size()}, 999).value & 0xFF;
}

// Fills the three arrays from the lines; false when they cannot be had.
bool readSchemes(Schemes& s) {
    if (!findSchemeLines(s.lines)) return false;
    const bool sized = tryGrow([&] {
        s.count = static_cast<int>(s.lines.size());
        s.colours.resize(s.lines.size());
        s.names.resize(s.lines.size());
    });
    if (!sized) return false;
    for (int i = 0; i < s.count; ++i) {
        const ConfigLine line(lineText(lineOf(s, i)));
        if (!isCommentLine(lineOf(s, i))) activeScheme = static_cast<std::int16_t>(i);
        s.names[static_cast<std::size_t>(i)] = readName(line.view());
        s.colours[static_cast<std::size_t>(i)] = readColours(line.view());
    }
    return true;
}

// activeScheme outlives the list it was found in: it only counts while it
// names one of these schemes.
bool activeListed(const Schemes& s) {
    return activeScheme >= 0 && activeScheme < s.count;
}

int schemeOnRow(const Schemes& s, int row) {
    return s.list.itemOnRow(row);
}

int rowOfScheme(const Schemes& s, int scheme) {
    const int row = scheme - s.list.firstShown() + firstRow;
    return row >= firstRow && row <= s.list.lastRow() ? row : 0;
}

void printWord(int row, int foreground, int background) {
    setForeground(foreground);
    setBackground(background);
    moveCursor(wordColumn, row);
    consoleWrite("Colors");
    setTextAttribute(white);
}

int wordColour(int scheme) {
    return scheme == activeScheme ? blinkingMagenta : white;
}

void drawRow(const Schemes& s, int row) {
    const int scheme = schemeOnRow(s, row);
    printWord(row, wordColour(scheme), 0);
    moveCursor(wordColumn + 6, row);
    consoleWrite("   ");
    for (const ColourText& text : s.colours[static_cast<std::size_t>(scheme)]) {
        setTextAttribute(attributeOf(text));
        consoleWrite(std::string_view(text.data(), text.size()));
        setTextAttribute(white);
        consoleWrite("  ");
    }
    consoleWrite(" ");
    const FileTextWriting asFileText;
    consoleWrite(s.names[static_cast<std::size_t>(scheme)].view());
}

void drawRows(const Schemes& s) {
    for (int row = firstRow; row <= s.list.lastRow(); ++row) drawRow(s, row);
}

constexpr ListBar wordBar{
    .column = wordColumn, .barWidth = 7, .plainWidth = 7, .barBackground = 7, .plainBackground = 0};

void drawBar(const Schemes& s, int row) {
    setTextAttribute(white);
    drawListBar(wordBar, row, [&] { printWord(row, wordColour(schemeOnRow(s, row)), 7); });
}

// printWord leaves the colours white on black, the list's own.
void drawPlain(const Schemes& s, int row) {
    drawPlainRow(wordBar, row, [&] { printWord(row, wordColour(schemeOnRow(s, row)), 0); });
}

auto drawing(const Schemes& s) {
    return ListDrawing{[&s](int row) { drawPlain(s, row); }, [&s](int row) { drawBar(s, row); },
                       [&s] { drawRows(s); }};
}

// The old active line turned into a comment: '%' and its text from the
// first 'C'. A line longer than one entry is taken whole, and one the mark
// makes longer than its entries grows by one; the scheme lines after it
// move along.
bool commentOut(Schemes& s, int scheme) {
    const std::string text = lineText(lineOf(s, scheme));
    const std::size_t c = text.find('C');
    if (!rewriteLine(lineOf(s, scheme), "%" + text.substr(c == std::string::npos ? 0 : c),
                     Rewrite::schemeSwitch)) {
        showAlert("cv.cfg is full: the scheme cannot be switched");
        return false;
    }
    return findSchemeLines(s.lines);
}

void chooseScheme(Schemes& s) {
    if (s.count == 0) return;  // an empty list changes no line
    const int chosen = schemeOnRow(s, highlightRow);
    if (activeListed(s)) {
        // A table with no room left for the mark keeps its active scheme.
        if (!commentOut(s, activeScheme)) return;
        if (const int row = rowOfScheme(s, activeScheme)) printWord(row, white, 0);
    }
    activeScheme = static_cast<std::int16_t>(chosen);
    const int line = lineOf(s, chosen);
    if (isCommentLine(line))
        rewriteLine(line, " " + lineText(line).substr(1), Rewrite::schemeSwitch);
    printWord(highlightRow, blinkingMagenta, 15);
}

}  // namespace

void runColourEditor() {
    Schemes schemes;
    highlightRow = firstRow;
    if (!readSchemes(schemes)) return;
    schemes.list.open(schemes.count);

    WindowPtr window = openWindow(1, 1, 80, 25, 15, 0, 3, "VNS: Color Editor", 17);
    if (!window) return;
    drawFrame(*window);
    printAt(*window, "      Blinking colour marks the active color scheme, press return  ", 3, 23);
    printAt(*window, "              on a new scheme to select or try that one             ", 3, 24);
    moveCursor(3, 3);
    consoleWrite("        -1-  -2-  -3-  -4-  -5-  -6-  -7-  -8-  -9-  -10- ");
    drawRows(schemes);
    if (schemes.count > 0) drawBar(schemes, highlightRow);

    ClickMap clicks;
    schemes.list.bind(clicks, *window, wordColumn);
    while (true) {
        const KeyEvent key = readKeyEvent(clicks);
        if (key.character == keyEscape) break;
        if (key.character == keyEnter) {
            chooseScheme(schemes);
        } else if (key.extended()) {
            schemes.list.moveByKey(key.scan, drawing(schemes));
        }
    }
    closeWindow(std::move(window));
}
