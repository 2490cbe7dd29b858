/*
 * Translates clicks and wheel notches into key presses and says where the terminal's cursor rests.
 * Screens register areas and at most one list; a click is tried against the areas, in the order
 * they were added, and then against the list.
 */
#include "ui/click_map.h"

#include <cstdlib>

#include "ui/window.h"

void ClickMap::addKeys(int row, int left, int right, std::vector<int> keys) {
    areas_.push_back({row, left, right, std::move(keys)});
}

void ClickMap::setList(const Window& w, int first, int last, const std::int16_t& barRow,
                       int barColumn) {
    // Kept as a pointer, so each later click is measured from the row the bar stands on by then.
    barRow_ = &barRow;
    barLeft_ = w.left + barColumn - 1;
    list_ = first <= last;
    // Inside the frame: its columns 2 to width - 1.
    listLeft_ = w.left + 1;
    listRight_ = w.left + w.width - 2;
    listTop_ = w.top;
    first_ = first;
    last_ = last;
}

std::vector<int> ClickMap::keysFor(const PointerEvent& event) const {
    constexpr int up = extendedKey | scan::up, down = extendedKey | scan::down;
    if (event.kind != Pointer::click) {
        if (!list_) return {};
        return {event.kind == Pointer::wheelUp ? up : down};
    }
    for (const Area& area : areas_)
        if (event.row == area.row && event.column >= area.left && event.column <= area.right)
            return area.keys;
    // With the window's top at 6, a click on screen row 10 is window row 5; a bar on row 3 then
    // needs two Downs.
    const int row = event.row - listTop_ + 1;
    if (!list_ || row < first_ || row > last_ || event.column < listLeft_ ||
        event.column > listRight_)
        return {};
    const int bar = *barRow_;
    if (row == bar) return {keyEnter};
    return std::vector<int>(static_cast<std::size_t>(std::abs(row - bar)), row > bar ? down : up);
}

InputMeaning::Place ClickMap::cursorRest() const {
    if (rest_.column > 0) return rest_;
    if (!list_) return {};
    return {barLeft_, listTop_ + *barRow_ - 1};
}
