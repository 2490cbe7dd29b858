#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "editors/editors.h"
#include "ui/chooser.h"
#include "ui/window.h"

namespace {

constexpr const char* logName = "cv.log";

// The log's size in bytes, or -1 when there is no log file to offer: a
// directory, device or pipe named cv.log is not one. The file is closed again
// at once, since a system may refuse to delete a file that is open.
long long logSize(bool& readOnly) {
    // Non-blocking, so a pipe named cv.log cannot hang the open.
    const int fd = open(logName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    long long size = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t end = lseek(fd, 0, SEEK_END);
        size = end < 0 ? static_cast<long long>(st.st_size) : static_cast<long long>(end);
        readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }
    close(fd);
    return size;
}

// A read-only log stays, whoever runs the program: the mode bits are checked
// here, since the system lets some users delete any file.
bool removeLog(bool readOnly) {
    if (readOnly || access(logName, W_OK) != 0) return false;
    struct stat st {};
    if (lstat(logName, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(logName) == 0;
}

}  // namespace

void deleteLogFile() {
    bool readOnly = false;
    const long long size = logSize(readOnly);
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
    if (chooseButton(*window, "Delete", "Cancel", 1) == 1 && !removeLog(readOnly))
        showAlert("File deletion error");
    closeWindow(std::move(window));
}
