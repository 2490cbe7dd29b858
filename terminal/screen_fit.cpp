#include "terminal/screen_fit.h"

#include "console/cp437.h"

namespace {

// A row that shows nothing: blanks on black.
bool rowIsBlank(const ScreenImage& cells, int row) {
    for (int x = 0; x < screenColumns; ++x) {
        const int at = ((row - 1) * screenColumns + x) * 2;
        const std::uint8_t byte = cells[at];
        if (!isBlankCell(byte) || (cells[at + 1] & 0x70) != 0) return false;
    }
    return true;
}

}  // namespace

bool screenFits(int columns, int rows) {
    return columns >= screenColumns && rows >= fewestRows;
}

// With 24 rows, row 25 goes unless the user is working there: the cursor
// stands on it, or it holds something while row 1 is empty (the install
// wizard's help row). Row 1 carries the alerts and the top of most windows.
int viewTopFor(int terminalRows, const ScreenImage& cells, int cursorRow, bool cursorShown) {
    if (terminalRows >= screenRows) return 0;
    if (cursorShown && cursorRow == screenRows) return 1;
    if (cursorShown && cursorRow == 1) return 0;
    return rowIsBlank(cells, 1) && !rowIsBlank(cells, screenRows) ? 1 : 0;
}

std::string tooSmallMessage(int columns, int rows) {
    return "Varnoset needs a terminal of at least " + std::to_string(screenColumns) + "x" +
           std::to_string(fewestRows) + "; this one is " + std::to_string(columns) + "x" +
           std::to_string(rows) +
           ". Please enlarge it. Until then keys do nothing; Ctrl-C ends the run without saving.";
}

std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}
