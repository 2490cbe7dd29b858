// The 80x25 DOS screen as the Windows console's own cells: a character in
// UTF-16 and the console's attribute word. The console's colour bits are the
// DOS ones but for bit 7, which it takes as a bright background, not blink.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "terminal/screen_tables.h"

namespace windowsConsole {

// The console attribute of a DOS attribute. A console cannot blink, so a
// blinking cell shows its colours swapped, and stands apart from the cells
// around it as the field's blinking cursor must. looks: the monochrome
// looks where no colour is shown (NO_COLOR), else null.
std::uint16_t consoleAttribute(std::uint8_t attribute, const ScreenTables* looks);

// The character a cell shows: file text through the file's code page, the
// program's drawing through 437; a blank is a space.
char16_t consoleCharacter(std::uint8_t byte, bool fileText);

// The console's colour table as DOS draws its sixteen colours (COLORREF:
// 0x00BBGGRR), in the console's order, which is DOS's.
std::array<std::uint32_t, 16> dosColourTable();

}  // namespace windowsConsole
