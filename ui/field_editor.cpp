#include "ui/field_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console.h"
#include "ui/window.h"

namespace {

constexpr char filler = static_cast<char>(177);
// A newline typed into a value would split its line in two on the next
// load, and a Ctrl-Z would end the file there: neither is taken.
constexpr int lineFeed = 10, ctrlZ = 26;
int maskDepth = 0;

// A paste is typed into the field; a click in it does nothing.
struct Typing final : InputMeaning {
    bool takesPaste() const override { return true; }
};

void printRun(int count, char c) {
    if (count > 0) consoleWrite(std::string(static_cast<std::size_t>(count), c));
}

void echo(char c) {
    const FileTextWriting asFileText;
    const char shown = inputMasked() ? '*' : c;
    consoleWrite(std::string_view(&shown, 1));
}

// The visible part of a value: up to its first newline.
std::string_view visiblePart(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

// Cells from column x to the last one inside the frame of the active window;
// nothing this editor prints goes further, so a long value never runs over
// the frame or wraps onto the next row.
int roomFrom(int x) {
    const TextWindow area = activeTextWindow();
    return std::max(0, area.right - area.left - x);
}

}  // namespace

MaskedInput::MaskedInput() {
    ++maskDepth;
}
MaskedInput::~MaskedInput() {
    --maskDepth;
}
bool inputMasked() {
    return maskDepth > 0;
}

void resetFieldEditorState() {
    maskDepth = 0;
    fieldEnterWatcher = nullptr;
}

void drawFieldCursor(Window& w) {
    setForeground(w.textColour + 128);
    printRun(1, filler);
    setForeground(w.textColour);
    moveCursor(cursorX() - 1, cursorY());
}

int editField(Window& w, int x, int y, int fieldWidth, std::span<char> buffer,
              const char* initialText) {
    if (buffer.size() < 2) return 0;
    const int room = roomFrom(x);
    fieldWidth = std::clamp(fieldWidth, 0, room);
    // Room for the newline and terminator that Enter adds.
    const int capacity = static_cast<int>(buffer.size()) - 2;
    const std::string savedBuffer(buffer.data(), strnlen(buffer.data(), buffer.size() - 1));
    const bool hasInitial = initialText != nullptr;
    const std::string initial = !hasInitial                    ? std::string()
                                : initialText == buffer.data() ? savedBuffer
                                                               : std::string(initialText);

    setCursorShape(1);
    moveCursor(x, y);
    setForeground(15);
    printRun(fieldWidth, filler);
    setForeground(w.textColour);
    moveCursor(x, y);
    // Characters in the field; the next one goes to buffer[count] and the
    // cursor stands at column x + count.
    int count = 0;
    if (hasInitial) {
        // A text longer than the field is shown and counted in full, as far as
        // the frame and the buffer allow; Enter keeps what is shown.
        const int limit = std::min(capacity, room);
        setBackground(7);
        for (char c : visiblePart(initial)) {
            if (count >= limit) break;
            buffer[static_cast<std::size_t>(count++)] = c;
            echo(c);
        }
        setBackground(w.background);
    }

    while (true) {
        if (count < fieldWidth) {
            moveCursor(x + count, y);
            drawFieldCursor(w);
        }
        static const Typing typing;
        const int key = readKey(typing);
        if (key == keyEnter) {
            buffer[static_cast<std::size_t>(count)] = '\n';
            buffer[static_cast<std::size_t>(count) + 1] = '\0';
            // Clears the rest of the field and the two cells right of it.
            moveCursor(x + count, y);
            printRun(std::min(fieldWidth + 2, room) - count, ' ');
            setCursorShape(0);
            return 1;
        }
        if (key == keyEscape) {
            setCursorShape(0);
            if (hasInitial) {
                setForeground(w.textColour);
                moveCursor(x, y);
                printRun(fieldWidth, filler);
                moveCursor(x, y);
                const std::string_view shown = visiblePart(initial);
                for (char c : shown.substr(0, static_cast<std::size_t>(room))) echo(c);
                const std::size_t n = std::min(initial.size(), buffer.size() - 1);
                std::memcpy(buffer.data(), initial.data(), n);
                buffer[n] = '\0';
            } else {
                std::memcpy(buffer.data(), savedBuffer.data(), savedBuffer.size());
                buffer[savedBuffer.size()] = '\0';
                moveCursor(x, y);
                printRun(fieldWidth, filler);
            }
            return 0;
        }
        if (key == 0) {
            readKey();  // arrows, function keys and the like do nothing here
            continue;
        }
        if (key == keyBackspace) {
            if (count > 0) {
                // The cursor cell turns into a steady filler; the character
                // before it stays until the next cursor cell covers it.
                moveCursor(x + count, y);
                if (count < room) printRun(1, filler);
                --count;
                moveCursor(x + count, y);
            }
            continue;
        }
        if (key == lineFeed || key == ctrlZ) continue;
        if (count < fieldWidth && count < capacity) {
            buffer[static_cast<std::size_t>(count++)] = static_cast<char>(key);
            const int before = cursorX();
            echo(static_cast<char>(key));
            // A control the console only acts on (Ctrl-G rings) leaves the
            // cursor cell under it: it becomes a steady filler, so only the
            // new cursor cell blinks.
            if (cursorX() == before) printRun(1, filler);
        }
    }
}

void (*fieldEnterWatcher)(int y, std::string_view shown, std::string_view typed) = nullptr;

int editChangedField(Window& w, int x, int y, int fieldWidth, std::span<char> buffer,
                     const char* initialText) {
    const std::string shown(visiblePart(initialText ? std::string_view(initialText) : ""));
    if (editField(w, x, y, fieldWidth, buffer, initialText) != 1) return 0;
    const std::string_view typed =
        visiblePart(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
    if (fieldEnterWatcher) fieldEnterWatcher(y, shown, typed);
    return typed == shown ? 0 : 1;
}
