// The highlight bar of the list editors: blanks in the bar's colour at the
// list's column with the row's text over them; the row the bar leaves gets
// blanks in the list's colour and its text again. Each list gives its widths
// and colours in a ListBar, and how its row's text is shown.
#pragma once

#include "console/console.h"

struct ListBar {
    int column;
    int barWidth;    // blanks under the bar
    int plainWidth;  // blanks over the row the bar leaves
    int barBackground;
    int plainBackground;  // the list's own; set again when the bar is drawn
};

inline void printBlanks(int count, int x, int y) {
    moveCursor(x, y);
    consoleWriteRun(count, ' ');
}

// showText writes the row's text, from the bar's column on.
template <typename ShowText>
void drawListBar(const ListBar& bar, int row, ShowText showText) {
    setBackground(bar.barBackground);
    printBlanks(bar.barWidth, bar.column, row);
    showText();
    setBackground(bar.plainBackground);
}

template <typename ShowText>
void drawPlainRow(const ListBar& bar, int row, ShowText showText) {
    setBackground(bar.plainBackground);
    printBlanks(bar.plainWidth, bar.column, row);
    showText();
}
