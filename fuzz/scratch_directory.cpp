/*
 * Gives the process its own working directory and removes it at normal exit; std::abort skips
 * that, leaving the files behind.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_target.h"

namespace {
std::filesystem::path scratch;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
    std::filesystem::remove_all(scratch, ignored);
}
}  // namespace

void enterScratchDirectory() {
    std::string path = (std::filesystem::temp_directory_path() / "varnoset-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's within path itself, so chdir and scratch get the real name.
    if (mkdtemp(path.data()) == nullptr || chdir(path.c_str()) != 0) {
        std::perror("varnoset fuzz: scratch directory");
        std::exit(1);
    }
    scratch = path;
    std::atexit(removeScratch);
}
