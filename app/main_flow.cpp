#include "app/main_flow.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

#include "app/app_state.h"
#include "app/config_messages.h"
#include "app/main_menu.h"
#include "config/config_lines.h"
#include "console/console.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/chooser.h"
#include "ui/field_editor.h"
#include "ui/splash.h"
#include "ui/window.h"

AppState appState;

namespace {
ExitView& exitView = appState.exitView;
}

ExitView exitViewAfterRun() {
    return exitView;
}

void resetProgramState(std::unique_ptr<Backend> backend) {
    resetConsole(std::move(backend));
    resetConfigStore();
    resetEditorState();
    resetUiState();
    appState = AppState{};
}

// A failed save ends the run in a fatal alert, so the farewell is seen only after a good one.
void runInstallRoad() {
    runInstallWizard();
    saveConfig(takePendingUserBlock());
    showFarewell();
}

int runProgram() {
    exitView = ExitView::cleared;
    clearWindow();
    setTextMode(3);
    setUserDefaults(currentUser);
    setCursorShape(0);
    showSplash();

    int choice = 1;
    WindowPtr window = openWindow(14, 8, 66, 13, 15, 7, 1, programCaption, 13);
    if (!window) fatalAlert("Memory allocation error");
    drawFrame(*window);
    choice = chooseButton(*window, "Edit Cv.cfg", "1st Time Install", 1);
    closeWindow(std::move(window));

    if (!loadConfig()) {
        // The message stays on the top row after the program has ended.
        setCursorShape(2);
        exitView = ExitView::keepTopRow;
        return 0;
    }
    if (choice == 2)
        runInstallRoad();
    else
        runMainMenu();
    runCommand("CLS");
    setCursorShape(2);
    return 0;
}

int endByException() {
    const char* what = "internal error";
    const char* detail = "";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        what = "out of memory";
    } catch (const std::exception& error) {
        what = "internal error: ";
        detail = error.what();
    } catch (...) {
    }
    // Memory may have run out: the table, the largest thing held, goes
    // first, and nothing here allocates.
    releaseConfigTable();
    leaveConsole(ExitView::cleared);
    reportAfterRun(stderr);
    std::fprintf(stderr, "varnoset: %s%s\n", what, detail);
    return 1;
}

int runToEnd() {
    try {
        const int status = runProgram();
        leaveConsole(exitViewAfterRun());
        reportAfterRun(stderr);
        return status;
    } catch (const ProgramEnd& end) {
        leaveConsole(end.view);
        reportAfterRun(stderr);
        return end.status;
    } catch (...) {
        return endByException();
    }
}
