// What the console keeps between calls, in one value, so that a reset, by
// assigning a fresh one, can miss nothing. Only the console's own units see it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/code_page.h"
#include "console/console.h"

// The file's code page: the upper half of its table, and the same by code
// point for typing.
struct FileCodePage {
    struct ReverseEntry {
        char32_t codePoint;
        std::uint8_t byte;
    };
    int number = defaultCodePage;
    // The upper half; the lower one is ASCII and 437's control glyphs in all.
    std::array<char32_t, 128> upper{};
    std::array<ReverseEntry, 128> reverse{};  // by code point
    std::size_t reverseCount = 0;
};
// Code page 437, which needs nothing of the C library.
FileCodePage builtInCodePage();

struct ConsoleState {
    ScreenImage screenCells = blankScreenImage();
    std::uint8_t attribute = 0x07;
    TextWindow window{1, 1, screenColumns, screenRows};
    int cursorColumn = 1;  // absolute
    int cursorRow = 1;
    int shape = 2;
    bool fileText = false;  // what is written now is the file's text
    int pendingScan = -1;   // second half of an extended key
    // The rest of the keys a click stands for, a handful. A vector: unlike a
    // deque it allocates nothing when made, before main could catch it.
    std::vector<int> clickKeys;
    std::unique_ptr<Backend> backend;
    FileCodePage codePage = builtInCodePage();

    // Blank cells in light grey on black, as a fresh start has them.
    static ScreenImage blankScreenImage();
};

extern ConsoleState consoleState;
