#include "ui/window.h"

#include <algorithm>
#include <array>
#include <string>

#include "ui/ui_state.h"

UiState uiState;

namespace {

constexpr std::uint8_t cornerTopLeft = 218, cornerTopRight = 191, cornerBottomLeft = 192,
                       cornerBottomRight = 217, horizontal = 196, vertical = 179;

void putAt(int x, int y, std::uint8_t c) {
    moveCursor(x, y);
    const char text[2] = {static_cast<char>(c), '\0'};
    consoleWrite(std::string_view(text, 1));
}
}  // namespace

void resetUiState() {
    uiState = UiState{};
}

void failNextAllocations(int count) {
    uiState.failingAllocations = count;
}

bool allocationFails() {
    if (uiState.failingAllocations <= 0) return false;
    --uiState.failingAllocations;
    return true;
}

// Returns null when the allocation fails, before the screen is touched, so callers must check the
// result. A caption length above right - left ends the program through fatalAlert.
WindowPtr openWindow(int left, int top, int right, int bottom, int textColour, int background,
                     int frameColour, std::string_view caption, int captionLength) {
    WindowPtr window = tryAllocate<Window>();
    if (!window) return nullptr;
    saveScreenRect(1, 1, screenColumns, screenRows, window->savedScreen,
                   window->savedScreen.fileText);
    if (right - left < captionLength) fatalAlert("Caption longer than width");
    clearWindow();
    window->left = static_cast<std::int16_t>(left);
    window->top = static_cast<std::int16_t>(top);
    window->right = static_cast<std::int16_t>(right);
    window->bottom = static_cast<std::int16_t>(bottom);
    window->caption = caption;
    window->captionLength = static_cast<std::int16_t>(captionLength);
    window->textColour = static_cast<std::int16_t>(textColour);
    window->frameColour = static_cast<std::int16_t>(frameColour);
    window->background = static_cast<std::int16_t>(background);
    setForeground(textColour);
    setBackground(background);
    return window;
}

void drawFrame(Window& w) {
    setTextWindow(w.left, w.top, w.right, w.bottom);
    // One less than the columns the text window holds: 5 to 75 is 71 cells but gives width 70, so
    // the right edge stays out of the window's last column. The height counts both frame rows.
    w.width = static_cast<std::int16_t>(w.right - w.left);
    w.height = static_cast<std::int16_t>(w.bottom - w.top + 1);
    setForeground(w.frameColour);
    putAt(1, 1, cornerTopLeft);
    putAt(w.width, 1, cornerTopRight);
    putAt(1, w.height, cornerBottomLeft);
    putAt(w.width, w.height, cornerBottomRight);
    // Without the max, a width below 2 would turn into a huge size in the cast.
    const std::string edge(static_cast<std::size_t>(std::max(w.width - 2, 0)),
                           static_cast<char>(horizontal));
    moveCursor(2, 1);
    consoleWrite(edge);
    for (int y = 2; y < w.height; ++y) putAt(1, y, vertical);
    moveCursor(2, w.height);
    consoleWrite(edge);
    const std::string interior(static_cast<std::size_t>(std::max(w.width - 2, 0)), ' ');
    for (int y = 2; y < w.height; ++y) {
        putAt(w.width, y, vertical);
        moveCursor(2, y);
        consoleWrite(interior);
    }
    // The length is rounded up to even and serves only to centre the caption, which is printed
    // whole. With width 70 and length 13 it becomes 14, and the text starts at column 35 - 7 = 28,
    // over the top edge.
    if (w.captionLength % 2 != 0) ++w.captionLength;
    moveCursor(w.width / 2 - w.captionLength / 2, 1);
    consolePrint("| %.*s |", static_cast<int>(w.caption.size()), w.caption.data());
    setForeground(w.textColour);
}

// Every saved copy covers the whole screen, so nested windows must be closed in the reverse order
// of opening, or an older picture overwrites a newer one. The caller's text window is not set
// again here.
void closeWindow(WindowPtr window) {
    if (!window) return;
    setBackground(0);
    setTextWindow(1, 1, screenColumns, screenRows);
    clearWindow();
    restoreScreenRect(1, 1, screenColumns, screenRows, window->savedScreen,
                      window->savedScreen.fileText);
}

void printAt(Window&, std::string_view text, int x, int y) {
    moveCursor(x, y);
    consoleWrite(text);
}

void printFileText(Window& window, std::string_view text, int x, int y) {
    const FileTextWriting asFileText;
    printAt(window, text, x, y);
}

namespace {

// Says the message on the top row and waits for a key; what was there before
// comes back in the returned row.
struct TopRow {
    std::array<std::uint8_t, screenColumns * 2> cells{};
    std::array<bool, screenColumns> tags{};
};

TopRow sayOnTopRow(std::string_view message) {
    TopRow saved;
    saveScreenRect(1, 1, screenColumns, 1, saved.cells, saved.tags);
    const TextWindow caller = activeTextWindow();
    const int x = cursorX(), y = cursorY();
    // Standard output runs over the whole screen: reach row 1 through the
    // whole-screen window, then give the caller its window back.
    setTextWindow(1, 1, screenColumns, screenRows);
    printStdout("\a%.*s", static_cast<int>(message.size()), message.data());
    setTextWindow(caller.left, caller.top, caller.right, caller.bottom);
    moveCursor(x, y);
    // Both reads of an extended key: its scan code left pending would be the
    // caller's next key (Alt+] is 0, 27, which the menu takes for Escape).
    readKeyEvent();
    return saved;
}

}  // namespace

// Only row 1 is saved and restored, so the message has to fit in screenColumns.
void showAlert(std::string_view message) {
    const TopRow saved = sayOnTopRow(message);
    restoreScreenRect(1, 1, screenColumns, 1, saved.cells, saved.tags);
}

void fatalAlert(std::string_view message) {
    sayOnTopRow(message);
    // The top row stays in the terminal after the end: the message alone,
    // not the rest of the picture it was written over.
    const int end = static_cast<int>(std::min<std::size_t>(message.size(), screenColumns));
    // A 25-character message leaves screenColumns - 25 cells to blank, from column 26 on. One that
    // fills the row leaves none, and the cursor move would fall outside it.
    if (end < screenColumns) {
        setTextWindow(1, 1, screenColumns, screenRows);
        moveCursor(end + 1, 1);
        printStdout("%*s", screenColumns - end, "");
    }
    endProgram(1, ExitView::keepTopRow);
}
