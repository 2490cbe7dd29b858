// Where the upper halves of the file's code pages come from: the C library's
// iconv on a POSIX system (code_page_tables_posix.cpp), tables generated from
// the build machine's iconv where there is none (code_page_tables_windows.cpp,
// over tools/code_page_tables.py).
#pragma once

#include <array>
#include <span>
#include <string>

// Each upper-half byte's code point, 0 where the code page maps none. False,
// with the reason in error, when the code page cannot be had.
bool readCodePageTable(int number, std::array<char32_t, 128>& upper, std::string& error);

// The generated tables, one for each code page --codepage knows.
struct GeneratedCodePage {
    int number;
    std::array<char32_t, 128> upper;
};
std::span<const GeneratedCodePage> generatedCodePages();
