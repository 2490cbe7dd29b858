// What every fuzz target shares: a scratch directory to run in, and a check
// that stops the fuzzer with its reason when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/checks.h"

// Makes a fresh directory under the temporary directory the current one, so
// the program's fixed file names never touch anything but scratch files.
void enterScratchDirectory();

inline int runFuzzCheck(FuzzCheck check, const std::uint8_t* data, std::size_t size) {
    const std::string wrong = check(FuzzInput(data, size));
    if (!wrong.empty()) {
        std::fprintf(stderr, "==fuzz check failed: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
