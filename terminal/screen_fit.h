// How the 80x25 screen fits a terminal or console window of another size:
// which rows a 24-row one leaves out, and the message shown in place of the
// screen where it does not fit. Shared by every backend that shows the screen.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// One row short of the screen is still usable: 80x24 is the commonest size
// of all. The view then leaves out row 1 or row 25 (see viewTopFor).
constexpr int fewestRows = screenRows - 1;

bool screenFits(int columns, int rows);

// How many screen rows a terminal of the given height leaves out at the top.
int viewTopFor(int terminalRows, const ScreenImage& cells, int cursorRow, bool cursorShown);

// What a terminal of the given size shows instead of the screen.
std::string tooSmallMessage(int columns, int rows);

// Word-wraps text into lines of at most width characters.
std::vector<std::string> wrap(const std::string& text, int width);
