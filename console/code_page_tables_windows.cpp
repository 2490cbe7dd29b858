#include <algorithm>

#include "console/code_page_tables.h"

// The C library here has no iconv: the tables were made at build time.
bool readCodePageTable(int number, std::array<char32_t, 128>& upper, std::string& error) {
    const auto pages = generatedCodePages();
    const auto it = std::find_if(pages.begin(), pages.end(), [number](const GeneratedCodePage& p) {
        return p.number == number;
    });
    if (it == pages.end()) {
        error = "code page " + std::to_string(number) + ": this build has no table for it";
        return false;
    }
    upper = it->upper;
    return true;
}
