// The editors the main menu reaches by function key, and the install road.
#pragma once

#include <cstdint>

// The highlighted row of whichever list editor is open (window-relative).
extern std::int16_t& highlightRow;
// The colour scheme last found or made active; kept from one opening to the next.
extern std::int16_t& activeScheme;

void runMoodEditor();
void runOriginEditor();
void runShiftKeyEditor();
void editUsers();
void deleteLogFile();
void runColourEditor();
void runEchoDescriptionEditor();
// Asks for the first user and makes that block pending; the caller saves.
void runInstallWizard();

// Program-start state of the editors (currentUser with them), for a new run.
void resetEditorState();
