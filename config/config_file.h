// The file handling of cv.cfg: which file the load read, and the save that
// replaces that file alone, with its backup, on a machine other users share.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The configuration file, in the current directory.
constexpr const char* configName = "cv.cfg";

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads to the end, but never more than limit bytes: a file that goes on
// past it fails with EFBIG.
std::optional<std::string> readWholeFile(int fd, std::size_t limit);

// The load read this file (through the link, where cv.cfg is one).
void rememberLoadedFile(const struct stat& st);

// Replaces the loaded file with bytes and rotates the backup. Returns the
// alert to show, if any; every alert ends the run with status 1.
std::optional<std::string> replaceConfigFile(std::string_view bytes);

// The names in the current directory a save may keep its edits under, in the
// order it tries them: new.cfg, then new1.cfg to new9.cfg when the ones
// before hold an earlier run's edits.
constexpr int editsNameCount = 10;
std::string editsName(int i);
