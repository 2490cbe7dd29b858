#include "console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_state.h"

ConsoleState consoleState;
ScreenImage& screenCells = consoleState.screenCells;

namespace {

// Short for the console state within this unit.
ConsoleState& state = consoleState;

std::size_t cellIndex(int x, int y) {
    return static_cast<std::size_t>((y - 1) * screenColumns + (x - 1));
}
// Column 3 of row 2 is cell 82, so its character is byte 164 and its attribute byte 165.
std::size_t cellOffset(int x, int y) {
    return cellIndex(x, y) * 2;
}

void present(InputMeaning::Place rest = {}) {
    if (!state.backend) return;
    if (rest.column < 1 || rest.column > screenColumns || rest.row < 1 || rest.row > screenRows)
        rest = {state.cursorColumn, state.cursorRow};
    state.backend->present(screenCells, rest.column, rest.row, state.shape);
}

void blankRow(int row, int left, int right, std::uint8_t attribute) {
    for (int x = left; x <= right; ++x) {
        screenCells[cellOffset(x, row)] = ' ';
        screenCells[cellOffset(x, row) + 1] = attribute;
        screenCells.fileText[cellIndex(x, row)] = false;
    }
}

// Scrolls the rectangle up one row, blanking its bottom row.
void scrollUp(const TextWindow& w, std::uint8_t attribute) {
    // Going from the top down, each row is read before it is overwritten. A window of one row
    // skips the loop and is only blanked.
    for (int y = w.top; y < w.bottom; ++y) {
        std::memmove(&screenCells[cellOffset(w.left, y)], &screenCells[cellOffset(w.left, y + 1)],
                     static_cast<std::size_t>(w.right - w.left + 1) * 2);
        std::copy_n(&screenCells.fileText[cellIndex(w.left, y + 1)], w.right - w.left + 1,
                    &screenCells.fileText[cellIndex(w.left, y)]);
    }
    blankRow(w.bottom, w.left, w.right, attribute);
}

// Writes one character the way the text console does: controls move the
// cursor, anything else is stored and the cursor wraps at the right edge.
// keepAttribute writes the character only, as standard output does.
void putCharacter(std::uint8_t c, const TextWindow& w, bool keepAttribute, bool newlineReturns) {
    switch (c) {
        case '\a':
            if (state.backend) state.backend->bell();
            return;
        case '\b':
            if (state.cursorColumn > w.left) --state.cursorColumn;
            return;
        case '\r':
            state.cursorColumn = w.left;
            return;
        case '\n':
            if (newlineReturns) state.cursorColumn = w.left;
            if (++state.cursorRow > w.bottom) {
                state.cursorRow = w.bottom;
                scrollUp(w, state.attribute);
            }
            return;
        default:
            break;
    }
    const std::size_t at = cellOffset(state.cursorColumn, state.cursorRow);
    screenCells[at] = c;
    screenCells.fileText[at / 2] = state.fileText;
    if (!keepAttribute) screenCells[at + 1] = state.attribute;
    if (++state.cursorColumn > w.right) {
        state.cursorColumn = w.left;
        if (++state.cursorRow > w.bottom) {
            state.cursorRow = w.bottom;
            scrollUp(w, state.attribute);
        }
    }
}

std::string formatText(const char* format, va_list args) {
    // The measuring call uses up the list it is given, so it gets a copy and args stays good for
    // the second call. A formatting error gives an empty string, as empty output does.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> out(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    return std::string(out.data(), static_cast<std::size_t>(n));
}

bool validRect(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= screenColumns && top >= 1 && top <= bottom &&
           bottom <= screenRows;
}

}  // namespace

ScreenImage ConsoleState::blankScreenImage() {
    ScreenImage cells{};
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    return cells;
}

void installBackend(std::unique_ptr<Backend> newBackend) {
    state.backend = std::move(newBackend);
}

void resetConsole(std::unique_ptr<Backend> newBackend) {
    state = ConsoleState{};
    state.backend = std::move(newBackend);
}

void leaveConsole(ExitView view) {
    if (state.backend) state.backend->leave(screenCells, view);
}

// Leaves by exception, so destructors such as FileTextWriting's run on the way out.
void endProgram(int status, ExitView view) {
    throw ProgramEnd{status, view};
}

// Resets the window and the cursor only; the cells and the attribute stay, and the mode is
// ignored.
void setTextMode(int) {
    state.window = {1, 1, screenColumns, screenRows};
    state.cursorColumn = 1;
    state.cursorRow = 1;
}

void setTextWindow(int left, int top, int right, int bottom) {
    // A rectangle that is reversed or off the screen changes nothing: the old window and cursor
    // stay in force.
    if (!validRect(left, top, right, bottom)) return;
    state.window = {left, top, right, bottom};
    state.cursorColumn = left;
    state.cursorRow = top;
}

TextWindow activeTextWindow() {
    return state.window;
}

void moveCursor(int x, int y) {
    // Coordinates count from the window's corner: in a window whose left edge is 10, x = 3 is
    // column 12. A target outside the window leaves the cursor where it was.
    const int column = state.window.left + x - 1;
    const int row = state.window.top + y - 1;
    if (x < 1 || y < 1 || column > state.window.right || row > state.window.bottom) return;
    state.cursorColumn = column;
    state.cursorRow = row;
}

int cursorX() {
    return state.cursorColumn - state.window.left + 1;
}
int cursorY() {
    return state.cursorRow - state.window.top + 1;
}

void consoleWrite(std::string_view text) {
    for (char c : text) putCharacter(static_cast<std::uint8_t>(c), state.window, false, false);
}

void consoleWriteRun(int count, char c) {
    for (int i = 0; i < count; ++i)
        putCharacter(static_cast<std::uint8_t>(c), state.window, false, false);
}

// The earlier tag is remembered rather than assumed false, so that an inner object's end does not
// switch off the tagging of an outer one.
FileTextWriting::FileTextWriting() : before_(state.fileText) {
    state.fileText = true;
}
FileTextWriting::~FileTextWriting() {
    state.fileText = before_;
}

void consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    consoleWrite(text);
}

void setForeground(int colour) {
    // Keeps background bits 4 to 6 and takes the rest from colour: 0x17 with colour 14 becomes
    // 0x1E. Bit 7 also comes from colour, so a plain colour clears it.
    state.attribute = static_cast<std::uint8_t>((state.attribute & 0x70) | (colour & 0x8F));
}

void setBackground(int colour) {
    // Only the low three bits of colour count, so 9 gives the same background as 1; bit 7 and the
    // foreground stay.
    state.attribute = static_cast<std::uint8_t>((state.attribute & 0x8F) | ((colour * 16) & 0x70));
}

void setTextAttribute(int attribute) {
    state.attribute = static_cast<std::uint8_t>(attribute);
}
int textAttribute() {
    return state.attribute;
}

void clearWindow() {
    for (int y = state.window.top; y <= state.window.bottom; ++y)
        blankRow(y, state.window.left, state.window.right, state.attribute);
    state.cursorColumn = state.window.left;
    state.cursorRow = state.window.top;
}

namespace {

// Calls copy(first cell on screen, first cell in the buffers, cells) for
// each row of a valid rectangle whose cells fit the buffers, 2 bytes and one
// tag a cell.
template <typename Copy>
void eachRectRow(int left, int top, int right, int bottom, std::size_t bytes, std::size_t tags,
                 Copy copy) {
    if (!validRect(left, top, right, bottom)) return;
    const std::size_t rowCells = static_cast<std::size_t>(right - left + 1);
    const std::size_t rows = static_cast<std::size_t>(bottom - top + 1);
    // Buffers that are too small get nothing copied rather than a part. The full screen needs 4000
    // bytes and 2000 tags.
    if (bytes < rowCells * 2 * rows || tags < rowCells * rows) return;
    for (int y = top; y <= bottom; ++y)
        copy(cellIndex(left, y), rowCells * static_cast<std::size_t>(y - top), rowCells);
}

}  // namespace

void saveScreenRect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer,
                    std::span<bool> tags) {
    eachRectRow(left, top, right, bottom, buffer.size(), tags.size(),
                [&](std::size_t cell, std::size_t at, std::size_t n) {
                    std::memcpy(buffer.data() + at * 2, &screenCells[cell * 2], n * 2);
                    std::copy_n(&screenCells.fileText[cell], n, tags.data() + at);
                });
}

// The buffers hold the rows packed without gaps, so the rectangle must be as wide as the one
// saved, or the rows come back shifted.
void restoreScreenRect(int left, int top, int right, int bottom,
                       std::span<const std::uint8_t> buffer, std::span<const bool> tags) {
    eachRectRow(left, top, right, bottom, buffer.size(), tags.size(),
                [&](std::size_t cell, std::size_t at, std::size_t n) {
                    std::memcpy(&screenCells[cell * 2], buffer.data() + at * 2, n * 2);
                    std::copy_n(tags.data() + at, n, &screenCells.fileText[cell]);
                });
}

int readKey() {
    static const InputMeaning nothing;
    return readKey(nothing);
}

namespace {

// What the input is on the screen waiting for a key, as a packed key
// (extendedKey | scan for an extended one); 0: nothing.
int keyFor(const KeyInput& in, const InputMeaning& meaning) {
    using Kind = KeyInput::Kind;
    switch (in.kind) {
        case Kind::character:
            return in.value;
        case Kind::extended:
            return extendedKey | in.value;
        case Kind::paste:
            return meaning.takesPaste() ? in.value : 0;
        case Kind::pointer: {
            const std::vector<int> keys = meaning.keysFor(in.pointer);
            if (keys.empty()) return 0;
            state.clickKeys.assign(keys.begin() + 1, keys.end());
            return keys.front();
        }
        case Kind::altDigit:
            // F1 to F10 are consecutive scan codes.
            if (meaning.altDigitsAreFunctionKeys()) return extendedKey | (scan::f1 + in.value - 1);
            if (in.scan != 0) return extendedKey | in.scan;
            if (!in.textRefused) return in.text;
            [[fallthrough]];
        case Kind::refused:
            // A field rings for a character its file cannot hold; a paste
            // brings one of them however many it held.
            if (meaning.takesPaste()) state.backend->bell();
            return 0;
    }
    return 0;
}

}  // namespace

int readKey(const InputMeaning& meaning) {
    if (state.pendingScan >= 0) {
        const int scanCode = state.pendingScan;
        state.pendingScan = -1;
        return scanCode;
    }
    int key = 0;
    if (!state.clickKeys.empty()) {
        key = state.clickKeys.front();
        state.clickKeys.erase(state.clickKeys.begin());
    } else {
        if (!state.backend) endProgram(1, ExitView::keepTopRow);
        present(meaning.cursorRest());
        // A plain NUL would read as the start of an extended key: drop it.
        while (key == 0) key = keyFor(state.backend->nextKey(), meaning);
    }
    if (key & extendedKey) {
        state.pendingScan = key & 0xFF;
        return 0;
    }
    return key & 0xFF;
}

KeyEvent readKeyEvent() {
    static const InputMeaning nothing;
    return readKeyEvent(nothing);
}

KeyEvent readKeyEvent(const InputMeaning& meaning) {
    const int key = readKey(meaning);
    if (key != 0) return {key, 0};
    // The scan code is already pending, so this read returns at once and needs no meaning.
    return {0, readKey()};
}

void setCursorShape(int shape) {
    state.shape = shape;
}
int cursorShape() {
    return state.shape;
}

void speakerOn(int hertz) {
    if (state.backend) state.backend->tone(hertz);
}

void speakerOff() {
    if (state.backend) state.backend->silence();
}

void pauseMs(int milliseconds) {
    present();
    if (state.backend) state.backend->pause(milliseconds);
}

void printStdout(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    // Standard output knows nothing of text windows: it runs over the whole
    // screen, and its newline also returns to the left edge.
    const TextWindow whole{1, 1, screenColumns, screenRows};
    for (char c : text) putCharacter(static_cast<std::uint8_t>(c), whole, true, true);
}

// The only command the program runs is the screen clear; it is done here
// directly rather than through a shell.
void runCommand(const char* command) {
    if (std::strcmp(command, "CLS") != 0) return;
    // Clears the whole screen in 0x07 whatever the current attribute and window are, and leaves
    // both unchanged.
    for (int y = 1; y <= screenRows; ++y) blankRow(y, 1, screenColumns, 0x07);
    state.cursorColumn = 1;
    state.cursorRow = 1;
}

bool roomFor(std::size_t bytes) {
    // Through a volatile pointer: a compiler may drop an allocation that is
    // freed unused, and the test with it.
    void* volatile room = std::malloc(bytes);
    if (room == nullptr) return false;
    // The block is given back at once, so the answer holds only until something else allocates.
    std::free(room);
    return true;
}
