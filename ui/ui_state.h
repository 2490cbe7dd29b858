// What the UI kit keeps between calls, in one value, so that a reset, by
// assigning a fresh one, can miss nothing. Only the kit's own units see it.
#pragma once

#include "ui/field_editor.h"

struct UiState {
    int failingAllocations = 0;  // the next window records a test makes fail
    int maskDepth = 0;           // MaskedInput scopes open
    FieldEnterWatcher fieldEnterWatcher = nullptr;
};

extern UiState uiState;
