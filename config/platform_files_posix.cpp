#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "config/platform_files.h"

FileMark fileMarkOf(const char* name) {
    struct stat st {};
    if (fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::string currentDirectoryName() {
    char directory[PATH_MAX + 1];
    return getcwd(directory, sizeof directory) ? directory : ".";
}

std::string pathInCurrentDirectory(const std::string& name) {
    const std::string directory = currentDirectoryName();
    return directory + (directory.ends_with('/') ? "" : "/") + name;
}

long long regularFileSize(const char* name, bool& readOnly) {
    // Non-blocking, so a pipe of that name cannot hang the open.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// The mode bits are checked here, since the system lets some users delete
// any file.
bool removeWritableFile(const char* name, bool readOnly) {
    if (readOnly || access(name, W_OK) != 0) return false;
    struct stat st {};
    if (lstat(name, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(name) == 0;
}
