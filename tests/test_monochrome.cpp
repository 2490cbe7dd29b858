// Without colours every bar, highlight and marked button must still stand
// apart from what surrounds it: each screen is reached headless and its
// bar's cells are compared as a monochrome terminal shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/screen_writer.h"
#include "tests/test_support.h"

namespace {

TerminalStrings vt100() {
    TerminalStrings t;
    t.cup = "\x1b[%i%p1%d;%p2%dH";
    t.sgr0 = "\x1b[m";
    t.bold = "\x1b[1m";
    t.blink = "\x1b[5m";
    t.reverse = "\x1b[7m";
    return t;
}

struct Cell {
    int x = 0, y = 0;
};

bool isBlank(std::uint8_t byte) {
    return byte == 0 || byte == ' ' || byte == 255;
}

std::uint8_t byteAt(const ScreenImage& image, Cell c) {
    return image[((c.y - 1) * screenColumns + c.x - 1) * 2];
}

// Whether a monochrome terminal shows the two cells differently: by reverse
// always, by bold and blink where both hold text.
bool setApart(const ScreenWriter& writer, const ScreenImage& image, Cell a, Cell b) {
    const auto& first = writer.look(imageAttribute(image, a.x, a.y));
    const auto& second = writer.look(imageAttribute(image, b.x, b.y));
    if (first.reverse != second.reverse) return true;
    if (isBlank(byteAt(image, a)) || isBlank(byteAt(image, b))) return false;
    return first.bold != second.bold || first.blink != second.blink;
}

// A chooser's buttons: the row that holds both labels.
std::optional<std::pair<Cell, Cell>> findButtons(const ScreenImage& image, const std::string& first,
                                                 const std::string& second) {
    for (int y = 1; y <= screenRows; ++y) {
        // Code page 437 bytes, one a column: the labels are plain ASCII.
        std::string row;
        for (int x = 1; x <= screenColumns; ++x) row += static_cast<char>(byteAt(image, {x, y}));
        const auto a = row.find(first), b = row.find(second);
        if (a != std::string::npos && b != std::string::npos)
            return std::pair{Cell{static_cast<int>(a) + 1, y}, Cell{static_cast<int>(b) + 1, y}};
    }
    return std::nullopt;
}

// The first cell with text on a light-grey background: a list's bar.
std::optional<Cell> firstOnGrey(const ScreenImage& image) {
    for (int y = 1; y <= screenRows; ++y)
        for (int x = 1; x <= screenColumns; ++x)
            if (((imageAttribute(image, x, y) >> 4) & 7) == 7 && !isBlank(byteAt(image, {x, y})))
                return Cell{x, y};
    return std::nullopt;
}

TEST(Monochrome, EveryScreensBarStandsApart) {
    const int anyKey = ' ';
    const std::vector<int> menu = {anyKey, key::enter};
    auto from = [&](std::initializer_list<int> more) {
        std::vector<int> script = menu;
        script.insert(script.end(), more);
        return script;
    };
    // marked, other: the texts of a chooser's two buttons; without them the
    // bar is the first text on light grey and is compared with the cell
    // below it and the cell just right of the bar.
    const struct {
        const char* screen;
        std::vector<int> keys;
        const char *marked = nullptr, *other = nullptr;
    } cases[] = {
        {"start window", {anyKey}, "Edit Cv.cfg", "1st Time Install"},
        {"mood editor", from({key::f(1)})},
        {"origin editor", from({key::f(2)})},
        {"shift-key editor", from({key::f(3)})},
        {"user editor's question", from({key::f(4)}), "Add User", "Edit User"},
        {"user editor", from({key::f(4), key::enter})},
        {"log deletion", from({key::f(5)}), "Delete", "Cancel"},
        {"colour editor", from({key::f(6)})},
        {"echo description editor", from({key::f(7)})},
        {"echo deletion question", from({key::f(7), key::del}), "Yes", "No"},
    };
    const ScreenWriter writer(vt100());
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", fixture("sample"));
        dir.write("cv.log", "log\n");
        const RunResult result = runWholeProgram(c.keys);
        ASSERT_TRUE(result.keysRanOut) << c.screen;
        const ScreenImage& image = screenCells;
        if (c.marked != nullptr) {
            const auto buttons = findButtons(image, c.marked, c.other);
            ASSERT_TRUE(buttons) << c.screen;
            EXPECT_TRUE(setApart(writer, image, buttons->first, buttons->second))
                << c.screen << ": the marked button looks like the other";
            continue;
        }
        const auto bar = firstOnGrey(image);
        ASSERT_TRUE(bar) << c.screen << ": no bar";
        EXPECT_TRUE(setApart(writer, image, *bar, {bar->x, bar->y + 1}))
            << c.screen << ": bar at " << bar->x << "," << bar->y << " like the row below";
        int end = bar->x;
        while (end < screenColumns && ((imageAttribute(image, end + 1, bar->y) >> 4) & 7) == 7)
            ++end;
        if (end < screenColumns) {
            EXPECT_TRUE(setApart(writer, image, {end, bar->y}, {end + 1, bar->y}))
                << c.screen << ": the bar's end like the cell after it";
        }
    }
}

// A field opened on a slot: its initial text on light grey, the blinking
// cursor cell and the filler each look different from the next.
TEST(Monochrome, FieldTextCursorAndFillerStandApart) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    const RunResult result = runWholeProgram({' ', key::enter, key::f(1), key::enter});
    ASSERT_TRUE(result.keysRanOut);
    const ScreenImage& image = screenCells;
    const auto text = firstOnGrey(image);
    ASSERT_TRUE(text);
    int x = text->x;
    while (((imageAttribute(image, x + 1, text->y) >> 4) & 7) == 7) ++x;
    const ScreenWriter writer(vt100());
    EXPECT_TRUE(setApart(writer, image, {x, text->y}, {x + 1, text->y})) << "text and cursor";
    EXPECT_TRUE(setApart(writer, image, {x + 1, text->y}, {x + 2, text->y})) << "cursor and filler";
}

}  // namespace
