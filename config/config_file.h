// The file handling of cv.cfg: which file the load read, and the save that
// replaces that file alone, with its backup. One interface, a unit for each
// platform (config_file_posix.cpp, config_file_windows.cpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The configuration file, in the current directory.
constexpr const char* configName = "cv.cfg";

// What reading cv.cfg found; error is an errno value where it failed.
struct ConfigFileRead {
    enum class Result { read, missing, notRegular, tooLarge, failed };
    Result result = Result::failed;
    std::string bytes;
    int error = 0;
};

// Reads cv.cfg whole, where it is a regular file of at most limit bytes, and
// remembers which file it was: the save replaces that file alone.
ConfigFileRead readConfigFile(std::size_t limit);

// While one lives the run cannot be ended from outside: the save either
// happens whole or the old file stays.
class UninterruptedSave {
  public:
    UninterruptedSave();
    ~UninterruptedSave();
    UninterruptedSave(const UninterruptedSave&) = delete;
    UninterruptedSave& operator=(const UninterruptedSave&) = delete;
};

// Replaces the loaded file with bytes and rotates the backup. Returns the
// alert to show, if any; every alert ends the run with status 1.
std::optional<std::string> replaceConfigFile(std::string_view bytes);

// The names in the current directory a save may keep its edits under, in the
// order it tries them: new.cfg, then new1.cfg to new9.cfg when the ones
// before hold an earlier run's edits.
constexpr int editsNameCount = 10;
std::string editsName(int i);
