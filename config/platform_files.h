// The few file operations outside the save that differ by platform: telling
// one file at a name from another, the current directory's name, and the
// log file's size and deletion. A unit for each platform
// (platform_files_posix.cpp, platform_files_windows.cpp).
#pragma once

#include <cstdint>
#include <string>

// Which regular file was at a name (a link not followed), to tell one the
// save left from an older one.
struct FileMark {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool sameAs(const FileMark& other) const {
        return exists == other.exists && device == other.device && index == other.index &&
               changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
};
FileMark fileMarkOf(const char* name);

// The current directory's name ("." where it cannot be told), and the path
// of a name in it.
std::string currentDirectoryName();
std::string pathInCurrentDirectory(const std::string& name);

// The size in bytes of the regular file at name, or -1 when there is none;
// readOnly says whether its owner made it read-only. The file is closed again
// at once, since a system may refuse to delete a file that is open.
long long regularFileSize(const char* name, bool& readOnly);
// Deletes the file at name, unless it is read-only or a directory.
bool removeWritableFile(const char* name, bool readOnly);
