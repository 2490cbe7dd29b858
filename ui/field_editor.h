// The single-line input field every value is typed into.
#pragma once

#include <span>
#include <string_view>

struct Window;

// What a caller asks of a field beyond its width.
struct FieldRules {
    // The longest value its storage was made for (fieldWidth when 0). A
    // longer initial text, read so from the file, is shown behind the mark,
    // its last characters before the cursor, and typing stops at its length.
    int valueRoom = 0;
    // A blank (space or tab) is refused with the field's bell.
    bool refusesBlanks = false;
};

// buffer is the caller's whole text buffer (its size is its capacity);
// initialText, when given, may be the buffer itself. Returns 1 for Enter,
// 0 for Escape.
int editField(Window& window, int x, int y, int fieldWidth, std::span<char> buffer,
              const char* initialText, FieldRules rules = {});
void drawFieldCursor(Window& window);
// The same, but 1 only when Enter closed the field on a text other than the
// one it opened with: Enter on a value as it was shown accepts nothing.
int editChangedField(Window& window, int x, int y, int fieldWidth, std::span<char> buffer,
                     const char* initialText, FieldRules rules = {});
// Set by a test: told of every Enter that closes such a field, with the
// field's row, the text it opened with and the text it was closed on.
using FieldEnterWatcher = void (*)(int y, std::string_view shown, std::string_view typed);
extern FieldEnterWatcher& fieldEnterWatcher;

// While set, typed characters show as '*' (the buffer keeps them as typed).
struct MaskedInput {
    MaskedInput();
    ~MaskedInput();
    MaskedInput(const MaskedInput&) = delete;
    MaskedInput& operator=(const MaskedInput&) = delete;
};
bool inputMasked();
