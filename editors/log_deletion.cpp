#include "config/platform_files.h"
#include "console/console.h"
#include "editors/editors.h"
#include "ui/chooser.h"
#include "ui/window.h"

namespace {

// A directory, device or pipe named cv.log is no log file to offer, and a
// read-only log stays, whoever runs the program.
constexpr const char* logName = "cv.log";

}  // namespace

void deleteLogFile() {
    bool readOnly = false;
    const long long size = regularFileSize(logName, readOnly);
    if (size < 0) {
        showAlert("File not found in current directory");
        return;
    }
    WindowPtr window = openWindow(14, 8, 66, 13, 15, 7, 1, "Delete Cv.log", 13);
    if (!window) return;  // no question asked, so nothing is deleted
    drawFrame(*window);
    moveCursor(4, 2);
    // The whole size, even past what 32 bits hold.
    consolePrint("Are you sure - cv.log is %lld bytes long", size);
    if (chooseButton(*window, "Delete", "Cancel", 1) == 1 && !removeWritableFile(logName, readOnly))
        showAlert("File deletion error");
    closeWindow(std::move(window));
}
