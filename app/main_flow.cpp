#include "app/main_flow.h"

#include "app/main_menu.h"
#include "ui/splash.h"
#include "config/config_lines.h"
#include "console/console.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/chooser.h"
#include "ui/window.h"

namespace {
ExitView exitView = ExitView::cleared;
}

ExitView exitViewAfterRun() {
    return exitView;
}

int runProgram() {
    exitView = ExitView::cleared;
    clearWindow();
    setTextMode(3);
    setUserDefaults(currentUser);
    setCursorShape(0);
    showSplash();

    int choice = 1;
    WindowPtr window = openWindow(14, 8, 66, 13, 15, 7, 1, "Varnoset 1.01 ", 13);
    if (!window) showAlert("Memory allocation error", 1);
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
        runInstallWizard();
    else
        runMainMenu();
    runCommand("CLS");
    setCursorShape(2);
    return 0;
}
