#include "editors/editors.h"

#include "editors/editor_state.h"

EditorState editorState;
std::int16_t& highlightRow = editorState.highlightRow;
std::int16_t& activeScheme = editorState.activeScheme;

void resetEditorState() {
    editorState = EditorState{};
}
