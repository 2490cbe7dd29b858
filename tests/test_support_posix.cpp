// The test support that differs by platform, POSIX side.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/test_support.h"

OtherFileSystemDir::OtherFileSystemDir() {
    std::string made = "/dev/shm/varnoset-test-XXXXXX";
    if (mkdtemp(made.data()))
        path_ = made;
    else
        error_ = std::strerror(errno);
}

OtherFileSystemDir::~OtherFileSystemDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool OtherFileSystemDir::apartFromHere() const {
    struct stat here {};
    struct stat there {};
    return stat(".", &here) == 0 && stat(path_.c_str(), &there) == 0 && here.st_dev != there.st_dev;
}

// The iconv command's reading of bytes 128 to 255, one a line so that a byte
// it cannot map (dropped by -c) leaves an empty line: 0 stands for it.
std::vector<char32_t> iconvUpperHalf(int codePage) {
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() /
        ("varnoset-codepage-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(input, std::ios::binary);
        for (int b = 128; b < 256; ++b) out << static_cast<char>(b) << '\n';
    }
    const std::string command =
        "iconv -c -f CP" + std::to_string(codePage) + " -t UTF-32LE '" + input.string() + "'";
    std::string converted;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) converted.append(buffer, n);
        ::pclose(pipe);
    }
    std::filesystem::remove(input);
    std::vector<char32_t> table;
    char32_t pending = 0;
    for (std::size_t i = 0; i + 3 < converted.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 3; k >= 0; --k) cp = cp << 8 | static_cast<unsigned char>(converted[i + k]);
        if (cp == '\n') {
            table.push_back(pending);
            pending = 0;
        } else {
            pending = cp;
        }
    }
    return table;
}

std::string iconvMissing() {
    return std::system("iconv -l >/dev/null 2>&1") == 0
               ? ""
               : "iconv is not installed (Debian: libc-bin)";
}

std::string directoryWriteBitsIgnored() {
    return geteuid() == 0
               ? "permission bits do not bind root; the unprivileged test runs it as nobody"
               : "";
}

std::string symbolicLinksMissing() {
    return "";
}
