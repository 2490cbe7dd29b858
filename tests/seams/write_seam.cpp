// Loaded with LD_PRELOAD by the end-to-end tests: the first write to the
// terminal that turns mouse reporting off fails with EAGAIN, as on a
// non-blocking terminal whose buffer is full. The file named by
// VARNOSET_WRITE_SEAM_LOG gets "failed" then, and "written" when that text
// later reaches the terminal after all: a terminal that restores its modes
// with the main screen (tmux) would not show the loss itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using Write = ssize_t (*)(int, const void*, size_t);
Write realWrite = nullptr;
bool failed = false;

void note(const char* what) {
    const char* log = getenv("VARNOSET_WRITE_SEAM_LOG");
    if (log == nullptr) return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (realWrite(fd, what, strlen(what)) < 0) {
    }
    close(fd);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t length) {
    if (realWrite == nullptr) realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    constexpr char mouseOff[] = "\x1b[?1000l";
    if (fd != 1 || memmem(bytes, length, mouseOff, sizeof mouseOff - 1) == nullptr)
        return realWrite(fd, bytes, length);
    if (!failed) {
        failed = true;
        note("failed\n");
        errno = EAGAIN;
        return -1;
    }
    const ssize_t written = realWrite(fd, bytes, length);
    if (written > 0) note("written\n");
    return written;
}
