#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/test_support.h"

namespace {

// Decodes well-formed UTF-8 (the tests only feed it what they produced).
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Shifting 0x7F by the length leaves the payload bits of the lead byte: 0x1F, 0x0F or
        // 0x07. For E2 8C 82 the value grows from 2 to 0x8C and then to 0x2302.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// The upper half is where code page 437 differs from ASCII; the system's
// converter is an independent reference for it.
TEST(Cp437, UpperHalfMatchesSystemIconv) {
    const std::string missing = iconvMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    const auto reference = iconvUpperHalf(437);
    ASSERT_EQ(reference.size(), 128u) << "iconv has no CP437 converter (Debian: libc6)";
    for (int b = 128; b < 256; ++b)
        EXPECT_EQ(static_cast<std::uint32_t>(cp437ToCodePoint(static_cast<std::uint8_t>(b))),
                  static_cast<std::uint32_t>(reference[b - 128]))
            << "byte " << b;
}

TEST(Cp437, ReverseAndUtf8AgreeWithTheGlyphs) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const char32_t glyph = cp437ToCodePoint(byte);
        EXPECT_EQ(decodeUtf8(cp437ToUtf8(byte)), std::vector<char32_t>{glyph}) << "byte " << b;
        // Low bytes are left out because byte 1 shows U+263A, yet that glyph has no way back and
        // gives -1. Code points below 0x80 map to themselves instead, as checked further down.
        if (b >= 128) {
            EXPECT_EQ(codePointToCp437(glyph), b) << "byte " << b;
        }
    }
    // Blank for NUL; the video card's symbols, not controls, for 1-31 and 127.
    EXPECT_EQ(cp437ToCodePoint(0), U' ');
    EXPECT_EQ(cp437ToCodePoint(1), U'\u263A');
    EXPECT_EQ(cp437ToCodePoint(127), U'\u2302');
    for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(codePointToCp437(c), static_cast<int>(c));
    for (const char32_t missing : {U'\u20AC', U'\u263A', U'\U0001F600', U'\u0080'})
        EXPECT_EQ(codePointToCp437(missing), -1) << static_cast<std::uint32_t>(missing);
}

}  // namespace
