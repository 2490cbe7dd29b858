// What the Windows console's VT processing takes, as the screen writer's
// terminal description: the console has no terminfo entry of its own.
#pragma once

#include <string>

#include "terminal/screen_tables.h"

namespace windowsConsole {

// A terminfo string with the few parameters consoleVtStrings' strings use:
// %i (both one-based), %p1%d and %p2%d.
std::string expandParameters(const std::string& text, int first, int second);

// The console's strings, colours as COLORTERM, VARNOSET_PALETTE and NO_COLOR say.
TerminalStrings consoleVtStrings();

}  // namespace windowsConsole
