// What the store keeps between calls, in one value, so that a reset, by
// assigning a fresh one, can miss nothing. Only the store's own units see it.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "config/config_lines.h"

// The file the load read, through the link. The save replaces this file and
// only while it is as it was read.
struct LoadedFile {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    mode_t mode = 0644;

    void remember(const struct stat& st) {
        known = true;
        device = st.st_dev;
        inode = st.st_ino;
        size = st.st_size;
        modified = st.st_mtim;
        mode = st.st_mode & 07777;
    }
    // True when st is the file read, still as it was read.
    bool isUnchanged(const struct stat& st) const {
        return known && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode &&
               st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
               st.st_mtim.tv_nsec == modified.tv_nsec;
    }
};

struct StoreState {
    ConfigLines configLines;
    std::int16_t newUserPending = 0;
    std::int16_t newUserIndex = 0;
    RewriteWatcher rewriteWatcher = nullptr;
    LoadedFile loadedFile;
};

extern StoreState storeState;
