#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/list_cursor.h"

namespace {

// What a list was told to draw, in order: p<row> b<row> s.
struct Recorder {
    std::string calls;
    auto drawing() {
        return ListDrawing{[this](int row) { calls += "p" + std::to_string(row) + " "; },
                           [this](int row) { calls += "b" + std::to_string(row) + " "; },
                           [this] { calls += "s "; }};
    }
};

// Five items on three rows from row 4, two moves a page.
TEST(ListCursor, MovesTheBarThenScrollsAndStopsAtEachEnd) {
    std::int16_t barRow = 0;
    ListCursor list(barRow, 4, 3, 2);
    list.open(5);
    EXPECT_EQ(barRow, 4);
    Recorder drawn;
    EXPECT_FALSE(list.move(ListDirection::up, drawn.drawing()));
    EXPECT_EQ(drawn.calls, "");
    EXPECT_TRUE(list.move(ListDirection::down, drawn.drawing()));
    EXPECT_EQ(drawn.calls, "p4 b5 ");
    list.page(ListDirection::down, drawn.drawing());
    EXPECT_EQ(drawn.calls, "p4 b5 p5 b6 s b6 ");
    EXPECT_EQ(list.selected(), 3);
    EXPECT_TRUE(list.move(ListDirection::down, drawn.drawing()));
    EXPECT_FALSE(list.move(ListDirection::down, drawn.drawing()));
    EXPECT_EQ(list.selected(), 4);
    EXPECT_EQ(list.firstShown(), 2);
    EXPECT_EQ(list.itemOnRow(4), 2);
    // Back up: the bar first, then the list under it.
    drawn.calls.clear();
    list.page(ListDirection::up, drawn.drawing());
    list.move(ListDirection::up, drawn.drawing());
    EXPECT_EQ(drawn.calls, "p6 b5 p5 b4 s b4 ");
    EXPECT_EQ(list.selected(), 1);
}

// A list shorter than its rows never scrolls, an empty one never moves,
// and PgUp and PgDn move a list with no page not at all.
TEST(ListCursor, ShortEmptyAndPagelessLists) {
    std::int16_t barRow = 0;
    Recorder drawn;
    ListCursor shortList(barRow, 3, 10, 20);
    shortList.open(2);
    shortList.page(ListDirection::down, drawn.drawing());
    EXPECT_EQ(drawn.calls, "p3 b4 ");
    EXPECT_EQ(shortList.lastRow(), 4);

    ListCursor empty(barRow, 3, 10, 20);
    empty.open(0);
    EXPECT_FALSE(empty.move(ListDirection::down, drawn.drawing()));
    EXPECT_TRUE(empty.moveByKey(scan::pageDown, drawn.drawing()));
    EXPECT_EQ(barRow, 3);

    ListCursor pageless(barRow, 3, 10, 0, 10);
    EXPECT_TRUE(pageless.moveByKey(scan::pageDown, drawn.drawing()));
    EXPECT_FALSE(pageless.moveByKey(scan::del, drawn.drawing()));
    EXPECT_EQ(barRow, 3);
    EXPECT_EQ(drawn.calls, "p3 b4 ");
}

}  // namespace
