// The tables the Windows build reads the file's code pages from, made at
// build time from the build machine's iconv: each the same as the C
// library's iconv, byte for byte, both ways.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/code_page.h"
#include "console/code_page_tables.h"

namespace {

// The byte iconv makes of one code point in the code page, -1 for none.
int iconvByte(iconv_t converter, char32_t codePoint) {
    std::array<char, 4> in{};
    for (int k = 0; k < 4; ++k) in[k] = static_cast<char>(codePoint >> (8 * k) & 0xFF);
    std::array<char, 8> out{};
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0 || outLeft != out.size() - 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

TEST(CodePageTables, EachKnownCodePageIsIconvsBothWays) {
    const auto generated = generatedCodePages();
    EXPECT_EQ(generated.size(), knownCodePages().size());
    for (int page : knownCodePages()) {
        const auto table =
            std::find_if(generated.begin(), generated.end(),
                         [page](const GeneratedCodePage& p) { return p.number == page; });
        ASSERT_NE(table, generated.end()) << "no table made for CP" << page;
        std::array<char32_t, 128> fromIconv{};
        std::string error;
        ASSERT_TRUE(readCodePageTable(page, fromIconv, error)) << error;
        const std::string name = "CP" + std::to_string(page);
        const iconv_t back = iconv_open(name.c_str(), "UTF-32LE");
        ASSERT_NE(back, reinterpret_cast<iconv_t>(-1))
            << "iconv has no " << name << " (Debian: libc6)";
        for (int b = 0; b < 128; ++b) {
            const std::string what = name + " byte " + std::to_string(128 + b);
            EXPECT_EQ(static_cast<std::uint32_t>(table->upper[b]),
                      static_cast<std::uint32_t>(fromIconv[b]))
                << what;
            if (table->upper[b] != 0) {
                EXPECT_EQ(iconvByte(back, table->upper[b]), 128 + b) << what;
            }
        }
        iconv_close(back);
    }
}

}  // namespace
