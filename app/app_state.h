// What the application shell keeps between calls, in one value, so that a
// reset, by assigning a fresh one, can miss nothing. Only app/ sees it.
#pragma once

#include <string>

#include "console/console.h"

// What the run has to say on standard error once the terminal is given back.
struct AfterRunReport {
    enum class Report { none, saved, saveFailed, noConfig };
    Report report = Report::none;
    std::string alert;        // the failed save's, whole
    std::string editsLeftIn;  // the file the failed save left its edits in
};

struct AppState {
    ExitView exitView = ExitView::cleared;
    AfterRunReport afterRun;
};

extern AppState appState;
