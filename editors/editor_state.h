// What the editors keep between calls, in one value, so that a reset, by
// assigning a fresh one, can miss nothing. Only the editors' own units see it.
#pragma once

#include <array>
#include <cstdint>

#include "editors/user_record.h"
#include "editors/value_text.h"

struct EchoEditor;

struct EditorState {
    std::int16_t highlightRow = 0;
    std::int16_t activeScheme = 0;
    UserRecord currentUser;
    // The slot tables, filled anew at every opening. A slot holds the text of
    // its field's width and its newline; one read longer is held whole.
    std::array<ValueText<28>, 20> moodSlots;
    std::array<ValueText<65>, 20> originSlots;
    std::array<ValueText<77>, 10> shiftKeySlots;
    // The echo description editor while it is open, for moveDescHighlight;
    // null at all other times.
    EchoEditor* openEditor = nullptr;
};

extern EditorState editorState;
