#include "ui/field_editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/line_helpers.h"
#include "console/console.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace {

constexpr char filler = static_cast<char>(177);
// Code page 437's "«": more of the value lies left of the field.
constexpr char moreLeft = static_cast<char>(174);
// A newline typed into a value would split its line in two on the next
// load, and a Ctrl-Z would end the file there: neither is taken.
constexpr int lineFeed = 10, ctrlZ = 26;

// A paste is typed into the field; a click in it does nothing.
struct Typing final : InputMeaning {
    bool takesPaste() const override { return true; }
};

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
    ++uiState.maskDepth;
}
MaskedInput::~MaskedInput() {
    --uiState.maskDepth;
}
bool inputMasked() {
    return uiState.maskDepth > 0;
}

void drawFieldCursor(Window& w) {
    setForeground(w.textColour + 128);
    consoleWriteRun(1, filler);
    setForeground(w.textColour);
    moveCursor(cursorX() - 1, cursorY());
}

namespace {

// One field being edited: what it opened with, and the characters in it.
class OpenField {
  public:
    OpenField(Window& w, int x, int y, int fieldWidth, std::span<char> buffer,
              const char* initialText, FieldRules rules)
        : w_(w),
          x_(x),
          y_(y),
          room_(roomFrom(x)),
          fieldWidth_(std::clamp(fieldWidth, 0, room_)),
          // Room for the newline and terminator that Enter adds.
          capacity_(static_cast<int>(buffer.size()) - 2),
          buffer_(buffer),
          savedBuffer_(buffer.data(), strnlen(buffer.data(), buffer.size() - 1)),
          hasInitial_(initialText != nullptr),
          initial_(!hasInitial_                   ? std::string()
                   : initialText == buffer.data() ? savedBuffer_
                                                  : std::string(initialText)),
          rules_(rules),
          long_(static_cast<int>(visiblePart(initial_).size()) >
                (rules.valueRoom > 0 ? rules.valueRoom : fieldWidth)),
          limit_(long_ ? std::min(static_cast<int>(visiblePart(initial_).size()), capacity_)
                       : fieldWidth_) {}

    // The filler over the field's width, and the initial text in it.
    void open() {
        setCursorShape(1);
        moveCursor(x_, y_);
        setForeground(15);
        consoleWriteRun(fieldWidth_, filler);
        setForeground(w_.textColour);
        moveCursor(x_, y_);
        if (!hasInitial_) return;
        if (long_) {
            // Held whole; what shows is drawn before every key.
            for (char c : visiblePart(initial_).substr(0, static_cast<std::size_t>(limit_)))
                put(count_++, c);
            untouched_ = count_;
            return;
        }
        // A text longer than the field is shown and counted in full, as far as
        // the frame and the buffer allow; Enter keeps what is shown.
        const int limit = std::min(capacity_, room_);
        setBackground(7);
        for (char c : visiblePart(initial_)) {
            if (count_ >= limit) break;
            put(count_++, c);
            echo(c);
        }
        setBackground(w_.background);
    }

    void showCursor() {
        if (long_) return drawLongValue();
        if (count_ >= fieldWidth_) return;
        moveCursor(x_ + count_, y_);
        drawFieldCursor(w_);
    }

    // Enter: the value ends in a newline. Returns 1.
    int accept() {
        put(count_, '\n');
        put(count_ + 1, '\0');
        // Clears the rest of the field and the two cells right of it.
        moveCursor(x_ + shownCount(), y_);
        consoleWriteRun(std::min(fieldWidth_ + 2, room_) - shownCount(), ' ');
        setCursorShape(0);
        return 1;
    }

    // Escape: the initial text shown again and kept, or the buffer as it
    // was. Returns 0.
    int cancel() {
        setCursorShape(0);
        if (hasInitial_) {
            setForeground(w_.textColour);
            moveCursor(x_, y_);
            consoleWriteRun(fieldWidth_, filler);
            moveCursor(x_, y_);
            const std::string_view shown = visiblePart(initial_);
            // A long value shows its first characters, cut at the field.
            const int cut = long_ ? fieldWidth_ : room_;
            for (char c : shown.substr(0, static_cast<std::size_t>(cut))) echo(c);
            const std::size_t n = std::min(initial_.size(), buffer_.size() - 1);
            std::memcpy(buffer_.data(), initial_.data(), n);
            buffer_[n] = '\0';
        } else {
            std::memcpy(buffer_.data(), savedBuffer_.data(), savedBuffer_.size());
            buffer_[savedBuffer_.size()] = '\0';
            moveCursor(x_, y_);
            consoleWriteRun(fieldWidth_, filler);
        }
        return 0;
    }

    void eraseLast() {
        if (count_ == 0) return;
        if (long_) {
            --count_;
            untouched_ = std::min(untouched_, count_);
            return;
        }
        // The cursor cell turns into a steady filler; the character before
        // it stays until the next cursor cell covers it.
        moveCursor(x_ + count_, y_);
        if (count_ < room_) consoleWriteRun(1, filler);
        --count_;
        moveCursor(x_ + count_, y_);
    }

    void type(int key) {
        if (rules_.refusesBlanks && isBlank(static_cast<char>(key))) {
            consoleWrite("\a");
            return;
        }
        if (count_ >= limit_ || count_ >= capacity_) return;
        put(count_++, static_cast<char>(key));
        if (long_) return;
        const int before = cursorX();
        echo(static_cast<char>(key));
        // A control the console only acts on (Ctrl-G rings) leaves the
        // cursor cell under it: it becomes a steady filler, so only the new
        // cursor cell blinks.
        if (cursorX() == before) consoleWriteRun(1, filler);
    }

  private:
    void put(int at, char c) { buffer_[static_cast<std::size_t>(at)] = c; }

    // The cells of the field before the cursor.
    int shownCount() const { return long_ && count_ >= fieldWidth_ ? fieldWidth_ - 1 : count_; }

    // A long value: the mark, the width - 2 characters before the cursor and
    // the cursor cell; once it is short enough, as a value that fits shows.
    // What came with the value stands on light grey, as at the start.
    void drawLongValue() {
        const int shown = shownCount();
        const int first = count_ - shown;
        moveCursor(x_, y_);
        for (int i = 0; i < shown; ++i) {
            const bool mark = i == 0 && first > 0;
            setBackground(!mark && first + i < untouched_ ? 7 : w_.background);
            if (mark)
                consoleWriteRun(1, moreLeft);
            else
                echo(buffer_[static_cast<std::size_t>(first + i)]);
        }
        setBackground(w_.background);
        if (count_ < limit_) {
            drawFieldCursor(w_);
        } else {
            // Nothing more can be typed: the cell stays a steady filler.
            consoleWriteRun(1, filler);
            moveCursor(x_ + shown, y_);
        }
        if (shown + 1 < fieldWidth_) {
            setForeground(15);
            moveCursor(x_ + shown + 1, y_);
            consoleWriteRun(fieldWidth_ - shown - 1, filler);
            setForeground(w_.textColour);
            moveCursor(x_ + shown, y_);
        }
    }

    Window& w_;
    const int x_, y_;
    const int room_;
    const int fieldWidth_;
    const int capacity_;
    std::span<char> buffer_;
    const std::string savedBuffer_;
    const bool hasInitial_;
    const std::string initial_;
    const FieldRules rules_;
    const bool long_;    // the initial text is longer than the field's storage
    const int limit_;    // where typing stops
    int untouched_ = 0;  // a long value's characters kept from the start
    // Characters in the field; the next one goes to buffer_[count_] and the
    // cursor stands at column x_ + count_.
    int count_ = 0;
};

}  // namespace

int editField(Window& w, int x, int y, int fieldWidth, std::span<char> buffer,
              const char* initialText, FieldRules rules) {
    if (buffer.size() < 2) return 0;
    OpenField field(w, x, y, fieldWidth, buffer, initialText, rules);
    field.open();
    while (true) {
        field.showCursor();
        static const Typing typing;
        const KeyEvent key = readKeyEvent(typing);
        // Arrows, function keys and the like do nothing here.
        if (key.extended()) continue;
        if (key.character == keyEnter) return field.accept();
        if (key.character == keyEscape) return field.cancel();
        if (key.character == keyBackspace)
            field.eraseLast();
        else if (key.character != lineFeed && key.character != ctrlZ)
            field.type(key.character);
    }
}

FieldEnterWatcher& fieldEnterWatcher = uiState.fieldEnterWatcher;

int editChangedField(Window& w, int x, int y, int fieldWidth, std::span<char> buffer,
                     const char* initialText, FieldRules rules) {
    const std::string shown(visiblePart(initialText ? std::string_view(initialText) : ""));
    if (editField(w, x, y, fieldWidth, buffer, initialText, rules) != 1) return 0;
    const std::string_view typed =
        visiblePart(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
    if (fieldEnterWatcher) fieldEnterWatcher(y, shown, typed);
    return typed == shown ? 0 : 1;
}
