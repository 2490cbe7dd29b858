/*
 * Draws two buttons side by side on the row above a window's bottom frame and runs the key loop
 * that picks one. chooseButton lays them out, stores their columns in the Window and marks the
 * first; the select functions repaint both from those columns and record the choice. Clicks come
 * in as the same arrow and Enter keys, through a ClickMap. The window's width and height must
 * already be set, as drawFrame does.
 */
#include "ui/chooser.h"

#include <cstdint>
#include <string>

#include "console/console.h"
#include "ui/click_map.h"
#include "ui/window.h"

namespace {

void printButton(std::string_view padding, std::string_view label) {
    consoleWrite(padding);
    consoleWrite(label);
    consoleWrite(padding);
}

// Paints over the middle of a button already drawn: two cells at each end keep the button colour,
// and the label falls on the same cells as before, from column + 3.
void markButton(Window& w, int column, std::string_view label) {
    moveCursor(column + 2, cursorY());
    setBackground(0);
    printButton(" ", label);
    setBackground(w.background);
}

void plainButton(Window& w, int column, int row, std::string_view label, int buttonColour) {
    moveCursor(column, row);
    setBackground(buttonColour);
    printButton("   ", label);
    setBackground(w.background);
}

}  // namespace

void selectFirstButton(Window& w, std::string_view firstLabel, std::string_view secondLabel,
                       int buttonColour) {
    w.choice = 1;
    // The row comes from the cursor, so it must already stand on the button row; plainButton
    // leaves it there for markButton.
    plainButton(w, w.secondButtonColumn, cursorY(), secondLabel, buttonColour);
    markButton(w, w.firstButtonColumn, firstLabel);
}

void selectSecondButton(Window& w, std::string_view firstLabel, std::string_view secondLabel,
                        int buttonColour) {
    w.choice = 2;
    plainButton(w, w.firstButtonColumn, w.height - 1, firstLabel, buttonColour);
    markButton(w, w.secondButtonColumn, secondLabel);
}

int chooseButton(Window& w, std::string_view firstLabel, std::string_view secondLabel,
                 int buttonColour) {
    w.choice = 1;
    // The difference is taken as an unsigned 16-bit value, as the layout
    // arithmetic always has been; labels too wide give a column the window
    // cannot hold, and the move is then ignored.
    const auto spare = static_cast<std::uint16_t>(w.width - static_cast<int>(firstLabel.size()) -
                                                  static_cast<int>(secondLabel.size()) - 16);
    // With width 60 and labels of 3 and 2 characters, spare is 39 and the first button starts at
    // column 19. It takes 9 cells, so the second starts at 28 + 5 = 33.
    moveCursor(static_cast<int>(spare * 0.5), w.height - 1);
    w.firstButtonColumn = static_cast<std::int16_t>(cursorX());
    setBackground(buttonColour);
    printButton("   ", firstLabel);
    setBackground(w.background);
    moveCursor(cursorX() + 5, cursorY());
    w.secondButtonColumn = static_cast<std::int16_t>(cursorX());
    setBackground(buttonColour);
    printButton("   ", secondLabel);
    setBackground(w.background);
    selectFirstButton(w, firstLabel, secondLabel, buttonColour);
    // A click on a button marks it and chooses it.
    ClickMap clicks;
    const int row = w.top + w.height - 2;
    const auto addButton = [&](int column, std::string_view label, int arrow) {
        const int left = w.left + column - 1;
        clicks.addKeys(row, left, left + static_cast<int>(label.size()) + 5,
                       {extendedKey | arrow, keyEnter});
    };
    addButton(w.firstButtonColumn, firstLabel, scan::left);
    addButton(w.secondButtonColumn, secondLabel, scan::right);
    while (true) {
        // On the marked part of the chosen button, for a screen reader.
        const int marked = w.choice == 1 ? w.firstButtonColumn : w.secondButtonColumn;
        clicks.restCursorAt(w.left + marked + 1, row);
        const KeyEvent key = readKeyEvent(clicks);
        // Enter is the only way out of the loop; Escape and other plain keys are passed over.
        if (key.character == keyEnter) return w.choice;
        if (!key.extended()) continue;
        const int code = key.scan;
        if (code == scan::left) selectFirstButton(w, firstLabel, secondLabel, buttonColour);
        if (code == scan::right) selectSecondButton(w, firstLabel, secondLabel, buttonColour);
    }
}
