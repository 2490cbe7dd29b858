#include "windows_console/console_cells.h"

#include "console/code_page.h"
#include "console/cp437.h"

namespace windowsConsole {

namespace {

// The monochrome look in the console's colours: reverse is black on light
// grey, bold is white, blink swaps as in colour.
std::uint8_t monochrome(const ScreenTables::Look& look) {
    const std::uint8_t foreground = look.bold ? 0x0F : 0x07;
    std::uint8_t out =
        look.reverse ? static_cast<std::uint8_t>(0x70 | (look.bold ? 0x08 : 0x00)) : foreground;
    if (look.blink) out = static_cast<std::uint8_t>(out | 0x80);
    return out;
}

}  // namespace

std::uint16_t consoleAttribute(std::uint8_t attribute, const ScreenTables* looks) {
    if (looks != nullptr) attribute = monochrome(looks->look(attribute));
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    if (attribute & 0x80) return static_cast<std::uint16_t>(foreground << 4 | background);
    return static_cast<std::uint16_t>(background << 4 | foreground);
}

char16_t consoleCharacter(std::uint8_t byte, bool fileText) {
    if (isBlankCell(byte) && !fileText) return u' ';
    const char32_t c = cellCodePoint(byte, fileText);
    return c > 0xFFFF ? u'?' : static_cast<char16_t>(c);
}

std::array<std::uint32_t, 16> dosColourTable() {
    std::array<std::uint32_t, 16> table{};
    for (int c = 0; c < 16; ++c) {
        const auto rgb = static_cast<std::uint32_t>(dosColourRgb(c));
        table[c] = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    }
    return table;
}

}  // namespace windowsConsole
