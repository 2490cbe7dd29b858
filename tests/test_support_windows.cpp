// The test support that differs by platform, Windows side.
#include <algorithm>

#include "console/code_page_tables.h"
#include "tests/test_support.h"

// No iconv here: the tables the build made from the build machine's iconv,
// which the Linux build's tests hold against iconv itself.
std::vector<char32_t> iconvUpperHalf(int codePage) {
    const auto pages = generatedCodePages();
    const auto it =
        std::find_if(pages.begin(), pages.end(),
                     [codePage](const GeneratedCodePage& p) { return p.number == codePage; });
    if (it == pages.end()) return {};
    return {it->upper.begin(), it->upper.end()};
}

std::string iconvMissing() {
    return "";
}

std::string directoryWriteBitsIgnored() {
    return "a read-only directory still takes new files on Windows";
}

std::string symbolicLinksMissing() {
    return "a symbolic link needs a privilege on Windows, and wine makes none";
}
