#include "tests/file_call_seam.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

std::string& unlinkName() {
    static std::string name;
    return name;
}

int& unlinkError() {
    static int error = 0;
    return error;
}

int& syncError() {
    static int error = 0;
    return error;
}

}  // namespace

void failUnlinkOf(const char* name, int error) {
    unlinkName() = name;
    unlinkError() = error;
}

void failDirectorySync(int error) {
    syncError() = error;
}

// As with rename: the test program's own calls take the C library's place
// and hand on to it.
extern "C" int unlink(const char* path) noexcept {
    using Unlink = int (*)(const char*);
    static const auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    if (unlinkError() != 0 && unlinkName() == path) {
        errno = unlinkError();
        return -1;
    }
    return real(path);
}

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (syncError() != 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = syncError();
        return -1;
    }
    return real(fd);
}
