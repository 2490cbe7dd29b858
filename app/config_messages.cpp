#include "app/config_messages.h"

#include <string>

#include "config/config_lines.h"
#include "console/console.h"
#include "ui/window.h"

int loadConfig() {
    const StoreOutcome outcome = readConfig();
    if (outcome.succeeded()) return 1;
    // The load's messages stand on the top row and are acknowledged with a key.
    moveCursor(1, 1);
    printStdout("%s..Press a key\n", outcome.message.c_str());
    readKeyEvent();
    if (outcome.fatal) endProgram(1, ExitView::keepTopRow);
    return 0;
}

void saveConfig(std::string_view newUserBlock) {
    StoreOutcome outcome = writeConfig(newUserBlock);
    if (outcome.succeeded()) return;
    if (outcome.message.size() > 79) outcome.message.resize(79);
    fatalAlert(outcome.message);
}
