// A list's selection: the row its bar stands on, which item is on the top
// row when the list is longer than its rows, the moves one up or down and by
// a page, and the click map's part. It draws nothing itself: each move tells
// the list what to draw (the row the bar leaves, the bar's new row, or every
// row after a scroll), so each list keeps its own look.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ui/click_map.h"

struct Window;

enum class ListDirection { up = 1, down = 2 };

// How a list's drawing answers a move: plain(row) the row the bar leaves,
// bar(row) the bar on its row, scrolled() every shown row after a scroll.
template <typename Plain, typename Bar, typename Scrolled>
struct ListDrawing {
    Plain plain;
    Bar bar;
    Scrolled scrolled;
};
template <typename Plain, typename Bar, typename Scrolled>
ListDrawing(Plain, Bar, Scrolled) -> ListDrawing<Plain, Bar, Scrolled>;

// A list whose rows never scroll needs no drawing after a scroll.
inline constexpr auto noScroll = [] {};

class ListCursor {
  public:
    // The bar's row lives in barRow (a click map reads it while a key is
    // awaited); the list shows at most visibleRows from firstRow, and PgUp
    // and PgDn make pageMoves single moves. The bar stays where barRow has it.
    ListCursor(std::int16_t& barRow, int firstRow, int visibleRows, int pageMoves, int count = 0)
        : row_(barRow),
          firstRow_(firstRow),
          visibleRows_(visibleRows),
          pageMoves_(pageMoves),
          count_(count) {}

    // The bar on the first row, the list at its top, count items in it.
    void open(int count) {
        count_ = count;
        firstShown_ = 0;
        row_ = static_cast<std::int16_t>(firstRow_);
    }

    int count() const { return count_; }
    int row() const { return row_; }
    int firstRow() const { return firstRow_; }
    int shownRows() const { return std::min(count_, visibleRows_); }
    int lastRow() const { return firstRow_ + shownRows() - 1; }
    int firstShown() const { return firstShown_; }
    int itemOnRow(int row) const { return firstShown_ + row - firstRow_; }
    int selected() const { return itemOnRow(row_); }

    // One move; false when the bar is at that end of the list already.
    template <typename Drawing>
    bool move(ListDirection direction, Drawing&& draw) {
        const bool up = direction == ListDirection::up;
        if (up ? row_ > firstRow_ : row_ < lastRow()) {
            draw.plain(static_cast<int>(row_));
            row_ = static_cast<std::int16_t>(up ? row_ - 1 : row_ + 1);
        } else if (up ? firstShown_ > 0 : firstShown_ + visibleRows_ < count_) {
            firstShown_ += up ? -1 : 1;
            draw.scrolled();
        } else {
            return false;
        }
        draw.bar(static_cast<int>(row_));
        return true;
    }

    template <typename Drawing>
    void page(ListDirection direction, Drawing&& draw) {
        for (int i = 0; i < pageMoves_; ++i) move(direction, draw);
    }

    // Up, Down, PgUp and PgDn move the bar; false for any other key.
    template <typename Drawing>
    bool moveByKey(int scanCode, Drawing&& draw) {
        if (scanCode == scan::up || scanCode == scan::down) {
            move(scanCode == scan::up ? ListDirection::up : ListDirection::down, draw);
        } else if (scanCode == scan::pageUp || scanCode == scan::pageDown) {
            page(scanCode == scan::pageUp ? ListDirection::up : ListDirection::down, draw);
        } else {
            return false;
        }
        return true;
    }

    // Clicks on the shown rows of w bring the bar there; the terminal's
    // cursor rests on the bar at window column barColumn.
    void bind(ClickMap& clicks, const Window& w, int barColumn) const {
        clicks.setList(w, firstRow_, lastRow(), row_, barColumn);
    }

  private:
    std::int16_t& row_;
    int firstRow_;
    int visibleRows_;
    int pageMoves_;
    int count_ = 0;
    int firstShown_ = 0;
};
