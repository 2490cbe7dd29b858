#include "app/config_messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "app/app_state.h"
#include "config/config_file.h"
#include "config/config_lines.h"
#include "console/console.h"
#include "ui/window.h"

namespace {

// Which file was at a name, to tell one the save left from an older one.
struct FileMark {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};

    static FileMark of(const char* name) {
        struct stat st {};
        if (fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return {};
        return {true, st.st_dev, st.st_ino, st.st_ctim};
    }
    bool sameAs(const FileMark& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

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
    for (int i = 0; i < editsNameCount; ++i) before[i] = FileMark::of(editsName(i).c_str());
    StoreOutcome outcome = writeConfig(newUserBlock);
    if (outcome.succeeded()) {
        afterRun.report = Report::saved;
        return;
    }
    afterRun = {Report::saveFailed, outcome.message, {}};
    for (int i = 0; i < editsNameCount; ++i) {
        const std::string name = editsName(i);
        const FileMark after = FileMark::of(name.c_str());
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
    char directory[PATH_MAX + 1];
    if (!getcwd(directory, sizeof directory)) directory[0] = '.', directory[1] = '\0';
    const char* slash = std::string_view(directory).ends_with('/') ? "" : "/";
    switch (afterRun.report) {
        case Report::saved:
            std::fputs("varnoset: cv.cfg saved; the file before it is in backup.cfg\n", err);
            break;
        case Report::saveFailed:
            if (!afterRun.editsLeftIn.empty())
                std::fprintf(err, "varnoset: %s (%s%s%s)\n", afterRun.alert.c_str(), directory,
                             slash, afterRun.editsLeftIn.c_str());
            else
                std::fprintf(err, "varnoset: %s\n", afterRun.alert.c_str());
            break;
        case Report::noConfig:
            std::fprintf(err, "varnoset: no cv.cfg in %s\n", directory);
            break;
        case Report::none:
            break;
    }
    afterRun = AfterRunReport{};  // said once
}
