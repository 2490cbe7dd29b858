// What the store keeps between calls, in one value, so that a reset, by
// assigning a fresh one, can miss nothing. Only the store's own units see it.
#pragma once

#include <cstdint>

#include "config/config_lines.h"

// The file the load read, through the link. The save replaces this file and
// only while it is as it was read. Each platform's file unit fills it from
// its own file information (on Windows: the volume serial and file index).
struct LoadedFile {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint32_t mode = 0644;  // the permission bits; on Windows the attributes
};

struct StoreState {
    ConfigLines configLines;
    std::int16_t newUserPending = 0;
    std::int16_t newUserIndex = 0;
    RewriteWatcher rewriteWatcher = nullptr;
    LoadedFile loadedFile;
};

extern StoreState storeState;
