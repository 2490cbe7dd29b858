#include "app/config_messages.h"

#include <string>

#include "app/app_state.h"
#include "config/config_file.h"
#include "config/config_lines.h"
#include "config/platform_files.h"
#include "console/console.h"
#include "ui/window.h"

namespace {

using Report = AfterRunReport::Report;
AfterRunReport& afterRun = appState.afterRun;

}  // namespace

int loadConfig() {
    const StoreOutcome outcome = readConfig();
    if (outcome.succeeded()) return 1;
    // The load's messages stand on the top row and are acknowledged with a key.
    moveCursor(1, 1);
    printStdout("%s..Press a key\n", outcome.message.c_str());
    readKeyEvent();
    if (outcome.fatal) endProgram(1, ExitView::keepTopRow);
    afterRun.report = Report::noConfig;
    return 0;
}

void saveConfig(std::string_view newUserBlock) {
    FileMark before[editsNameCount];
    for (int i = 0; i < editsNameCount; ++i) before[i] = fileMarkOf(editsName(i).c_str());
    StoreOutcome outcome = writeConfig(newUserBlock);
    if (outcome.succeeded()) {
        afterRun.report = Report::saved;
        return;
    }
    afterRun = {Report::saveFailed, outcome.message, {}};
    for (int i = 0; i < editsNameCount; ++i) {
        const std::string name = editsName(i);
        const FileMark after = fileMarkOf(name.c_str());
        if (after.exists && !after.sameAs(before[i])) {
            afterRun.editsLeftIn = name;
            break;
        }
    }
    if (outcome.message.size() > 79) outcome.message.resize(79);
    fatalAlert(outcome.message);
}

void reportAfterRun(std::FILE* err) {
    if (afterRun.report == Report::none) return;
    switch (afterRun.report) {
        case Report::saved:
            std::fputs("varnoset: cv.cfg saved; the file before it is in backup.cfg\n", err);
            break;
        case Report::saveFailed:
            if (!afterRun.editsLeftIn.empty())
                std::fprintf(err, "varnoset: %s (%s)\n", afterRun.alert.c_str(),
                             pathInCurrentDirectory(afterRun.editsLeftIn).c_str());
            else
                std::fprintf(err, "varnoset: %s\n", afterRun.alert.c_str());
            break;
        case Report::noConfig:
            std::fprintf(err, "varnoset: no cv.cfg in %s\n", currentDirectoryName().c_str());
            break;
        case Report::none:
            break;
    }
    afterRun = AfterRunReport{};  // said once
}
