// Code page 437: the byte the DOS screen shows and the Unicode glyph for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A cell byte that shows nothing but its background: NUL, space and 255.
constexpr bool isBlankCell(std::uint8_t byte) {
    return byte == 0 || byte == ' ' || byte == 255;
}

char32_t cp437ToCodePoint(std::uint8_t byte);
std::string cp437ToUtf8(std::uint8_t byte);
std::string codePointToUtf8(char32_t codePoint);
// The code page 437 byte (128 to 255, or ASCII) for a typed character; -1 when
// the code page has no such character.
int codePointToCp437(char32_t codePoint);
// Text written in UTF-8 (as in this program's sources) as code page 437 bytes;
// characters the code page lacks become '?'.
std::string utf8ToCp437(std::string_view text);
