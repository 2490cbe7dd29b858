// What clicks mean on the screen that waits for a key: the keys a user would
// type for that place, so a click draws exactly what those keys draw. A
// screen builds one for its key loop and reads its keys through it
// (readKey(map)); a key read any other way ignores clicks.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"

struct Window;

class ClickMap final : public InputMeaning {
  public:
    // A click on the cells from column left to right of screen row types keys.
    void addKeys(int row, int left, int right, std::vector<int> keys);
    // Rows first to last of w (window-relative) hold a list whose bar stands on
    // barRow, which must outlive the map. A click on one of them, inside the frame, makes the Up or
    // Down moves that bring the bar there, or is Enter on the bar's own row;
    // each notch of the wheel is one Up or Down. The terminal's cursor rests
    // on the bar's first cell, window-relative column barColumn.
    void setList(const Window& w, int first, int last, const std::int16_t& barRow, int barColumn);
    // The terminal's cursor rests on this screen cell (absolute) instead.
    void restCursorAt(int column, int row) { rest_ = {column, row}; }
    // Alt+1 to Alt+9 and Alt+0 are F1 to F10 here, however the terminal sent them.
    void takeAltDigitsAsFunctionKeys() { altDigits_ = true; }

    std::vector<int> keysFor(const PointerEvent& event) const override;
    Place cursorRest() const override;
    bool altDigitsAreFunctionKeys() const override { return altDigits_; }

  private:
    struct Area {
        int row, left, right;
        std::vector<int> keys;
    };
    std::vector<Area> areas_;
    bool list_ = false;
    int listLeft_ = 0, listRight_ = 0;  // absolute columns
    int listTop_ = 0;                   // the window's top row
    int first_ = 0, last_ = 0;          // window-relative rows
    const std::int16_t* barRow_ = nullptr;
    int barLeft_ = 0;  // absolute
    Place rest_;
    bool altDigits_ = false;
};
