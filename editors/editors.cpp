/*
 * Defines the state shared between editors and returns it to start values.
 */
#include "editors/editors.h"

std::int16_t highlightRow = 0;
std::int16_t activeScheme = 0;

void resetEditorState() {
    highlightRow = 0;
    activeScheme = 0;
    forgetOpenEchoEditor();
}
