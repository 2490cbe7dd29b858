// Shared by the tests of the load and the save.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_messages.h"
#include "tests/test_support.h"

// cv.cfg written with the bytes in a scratch directory and loaded.
struct LoadedConfig {
    explicit LoadedConfig(std::string_view bytes, std::vector<int> script = {}) {
        dir.write("cv.cfg", bytes);
        startHeadless(std::move(script));
        loaded = loadConfig();
    }
    ScratchDir dir;
    int loaded = 0;
};

namespace fs = std::filesystem;

inline const std::string notSaved = "Not saved, cv.cfg kept: ";
inline const std::string keptInNewCfg =
    "cv.cfg was changed while Varnoset ran, not saved: your edits are in new.cfg";
