#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "tests/test_support.h"
#include "ui/field_editor.h"
#include "ui/window.h"

namespace {

// The test window: white on blue, its text area starting at screen (11, 5);
// the field stands at (5, 3), screen column 15 of row 7.
constexpr int fieldX = 5, fieldY = 3, screenX = 15, screenY = 7;

WindowPtr openTestWindow() {
    WindowPtr window = openWindow(11, 5, 60, 12, 15, 1, 15, "", 0);
    drawFrame(*window);
    return window;
}

// One letter a cell: g white on light grey, b white on blue, k the blinking
// cursor cell, ? anything.
std::string attributeCodes(const ScreenImage& image, int fromX, int toX, int y) {
    std::string codes;
    for (int x = fromX; x <= toX; ++x) {
        const std::uint8_t a = imageAttribute(image, x, y);
        codes += a == 0x7F ? 'g' : a == 0x1F ? 'b' : a == 0x9F ? 'k' : '?';
    }
    return codes;
}

}  // namespace

namespace {
std::string repeat(int n, const char* text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}
}  // namespace

// Each script runs in a field with '#' already standing in its cells, its two
// right neighbours and one cell more, so every cell the editor writes shows.
TEST(FieldEditor, KeyScriptsAgainstBufferAndCells) {
    struct Case {
        const char* name;
        int width;
        std::string before;  // the buffer's content at the start
        bool inPlace;        // the buffer is also the initial text
        std::vector<int> script;
        int result;
        std::string after;       // the buffer up to its terminator
        std::string cells;       // the field, its two neighbours and one more
        std::string attributes;  // the same cells
    };
    const Case cases[] = {
        {"typing stops at the width; Enter clears the two cells right", 3, "", false,
         keys({"abcd", key::enter}), 1, "abc\n", "abc  #", repeat(6, "b")},
        {"Enter on an empty field", 5, "", false, keys({key::enter}), 1, "\n", "       #",
         repeat(8, "b")},
        {"in place: two Backspaces, a letter, Enter", 18, "abc\n", true,
         keys({key::backspace, key::backspace, "x", key::enter}), 1, "ax\n",
         "ax" + repeat(18, " ") + "#", "g" + repeat(20, "b")},
        {"in place abandoned: the old value on the window's colours", 18, "abc\n", true,
         keys({key::backspace, key::backspace, "x", key::escape}), 0, "abc\n",
         "abc" + repeat(15, "▒") + "###", repeat(21, "b")},
        {"Backspace on a full field marks the cell right of it; Enter clears it", 3, "", false,
         keys({"abc", key::backspace, key::enter}), 1, "ab\n", "ab   #", repeat(6, "b")},
        {"the same abandoned: the filler right of the field stays", 3, "old", false,
         keys({"abc", key::backspace, key::escape}), 0, "old", "▒▒▒▒##", repeat(6, "b")},
        {"without initial text Escape shows only filler but keeps the buffer", 4, "kept\n", false,
         keys({"zz", key::escape}), 0, "kept\n", "▒▒▒▒###", repeat(7, "b")},
        {"arrows and function keys do nothing", 4, "", false,
         keys({"a", key::up, key::f(1), key::pageDown, "b", key::enter}), 1, "ab\n", "ab    #",
         repeat(7, "b")},
        {"Backspace on the first column does nothing", 4, "", false,
         keys({key::backspace, "q", key::backspace, key::backspace, "r", key::enter}), 1, "r\n",
         "r     #", repeat(7, "b")},
        {"a newline or a Ctrl-Z would break the file: refused", 4, "", false,
         keys({"a", 10, 26, "b", key::enter}), 1, "ab\n", "ab    #", repeat(7, "b")},
        {"a code page 437 letter is stored as its byte", 4, "", false, keys({"é", key::enter}), 1,
         "\x82\n", "é     #", repeat(7, "b")},
        {"a Tab is stored and shown", 4, "", false, keys({"a", 9, key::enter}), 1, "a\t\n",
         "a○    #", repeat(7, "b")},
        // Ctrl-G rings and leaves the cursor where it was: that cell turns
        // into a steady filler and only the cursor cell blinks, after Enter too.
        {"Ctrl-G is stored; its cell stops blinking", 4, "", false, keys({"a", 7, "b", key::enter}),
         1, "a\ab\n", "a▒b   #", repeat(7, "b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startSeeing(c.script);
        WindowPtr window = openTestWindow();
        printAt(*window, std::string(static_cast<std::size_t>(c.width) + 3, '#'), fieldX, fieldY);
        std::array<char, 32> buffer{};
        std::copy(c.before.begin(), c.before.end(), buffer.begin());
        const int result = editField(*window, fieldX, fieldY, c.width, buffer,
                                     c.inPlace ? buffer.data() : nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(std::string(buffer.data()), c.after);
        const int lastX = screenX + c.width + 2;
        EXPECT_EQ(screenRow(screenY, screenX, lastX), c.cells);
        EXPECT_EQ(attributeCodes(screenCells, screenX, lastX, screenY), c.attributes);
        EXPECT_EQ(cursorShape(), 0) << "the cursor is hidden again";
    }
}

TEST(FieldEditor, InitialTextOnLightGreyAndTheBlinkingCell) {
    SeenAtKeys& backend = startSeeing(keys({key::backspace, key::escape}));
    WindowPtr window = openTestWindow();
    std::array<char, 20> buffer{};
    std::string("abc\n").copy(buffer.data(), 4);
    editField(*window, fieldX, fieldY, 18, buffer, buffer.data());
    ASSERT_EQ(backend.seen.size(), 2u);
    const ScreenImage& first = backend.seen[0];
    EXPECT_EQ(imageRow(first, screenY, screenX, screenX + 18), "abc" + repeat(15, "▒") + " ");
    EXPECT_EQ(attributeCodes(first, screenX, screenX + 17, screenY), "gggk" + repeat(14, "b"));
    EXPECT_EQ(backend.presentedCursorColumn, screenX + 2) << "after one Backspace";
    EXPECT_EQ(backend.presentedCursorShape, 1);
    // Backspace made the old cursor cell a steady filler; the cursor cell now
    // covers the last letter.
    const ScreenImage& second = backend.seen[1];
    EXPECT_EQ(imageRow(second, screenY, screenX, screenX + 3), "ab▒▒");
    EXPECT_EQ(attributeCodes(second, screenX, screenX + 3, screenY), "ggkb");
}

TEST(FieldEditor, IgnoredKeysLeaveTheScreenAsItWas) {
    SeenAtKeys& backend = startSeeing(keys({"a", key::up, key::f(7), key::backspace, key::escape}));
    WindowPtr window = openTestWindow();
    std::array<char, 8> buffer{};
    editField(*window, fieldX, fieldY, 5, buffer, nullptr);
    ASSERT_EQ(backend.seen.size(), 5u);
    // Read before Up, before F7 and before Backspace.
    EXPECT_TRUE(backend.seen[1] == backend.seen[2]);
    EXPECT_TRUE(backend.seen[2] == backend.seen[3]);
}

// A shift-key slot holds one character more than its field: it is shown and
// kept whole, without room to type, and stays inside the frame.
TEST(FieldEditor, InitialTextLongerThanTheField) {
    const std::string text(75, 'w');
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Enter" : "Escape");
        SeenAtKeys& backend = startSeeing(keys({"x", accept ? key::enter : key::escape}));
        WindowPtr window = openWindow(1, 6, 80, 18, 15, 1, 15, "", 0);
        drawFrame(*window);
        std::array<char, 77> slot{};
        (text + "\n").copy(slot.data(), 76);
        EXPECT_EQ(editField(*window, 3, 3, 74, slot, slot.data(), {.valueRoom = 75}),
                  accept ? 1 : 0);
        EXPECT_EQ(std::string(slot.data()), text + "\n");
        const ScreenImage& shown = backend.seen[0];
        EXPECT_EQ(imageRow(shown, 8, 3, 77), text);
        EXPECT_EQ(attributeCodes(shown, 3, 78, 8), std::string(75, 'g') + "b") << "no cursor cell";
        EXPECT_EQ(screenRow(8, 78, 80), " │ ");
        EXPECT_EQ(screenRow(9, 1, 80), "│" + std::string(77, ' ') + "│ ");
    }
}

// A UTF-8 terminal's accented letter arrives as its code page 437 byte; a
// character the code page lacks never reaches the field.
TEST(FieldEditor, TypedUtf8ThroughTheKeyDecoder) {
    KeyDecoder decoder;
    decoder.feed("ü€ß");
    std::vector<int> script;
    while (decoder.hasKey()) script.push_back(scriptCodeOf(decoder.takeKey()));
    script.push_back(key::enter);
    startSeeing(script);
    WindowPtr window = openTestWindow();
    std::array<char, 8> buffer{};
    editField(*window, fieldX, fieldY, 5, buffer, nullptr);
    EXPECT_EQ(std::string(buffer.data()), "\x81\xE1\n");
    EXPECT_EQ(screenRow(screenY, screenX, screenX + 1), "üß");
}

// A value read longer than its field: the mark, the width - 2 characters
// before the cursor, the cursor cell. Typing stops at the length read;
// Enter keeps the whole value and clears the cursor cell and the two right
// of the field; Escape shows its first characters, cut at the field.
TEST(FieldEditor, ValueLongerThanItsFieldScrollsBehindTheMark) {
    struct Step {
        std::string cells;  // the field and the three cells right of it
        std::string attributes;
    };
    const std::string value = "abcdefghij";
    SeenAtKeys& backend = startSeeing(keys({key::backspace, "Z", "Y", key::escape}));
    WindowPtr window = openTestWindow();
    std::array<char, 12> buffer{};
    (value + "\n").copy(buffer.data(), 11);
    EXPECT_EQ(editField(*window, fieldX, fieldY, 5, buffer, buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data()), value + "\n");
    const Step steps[] = {
        {"«hij▒   ", "bgggb???"},  // nothing more can be typed: a steady cell
        {"«ghi▒   ", "bgggk???"},
        {"«hiZ▒   ", "bggbb???"},
        {"«hiZ▒   ", "bggbb???"},  // Y refused at the length read
    };
    ASSERT_EQ(backend.seen.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(imageRow(backend.seen[i], screenY, screenX, screenX + 7), steps[i].cells) << i;
        EXPECT_EQ(attributeCodes(backend.seen[i], screenX, screenX + 4, screenY),
                  steps[i].attributes.substr(0, 5))
            << i;
    }
    EXPECT_EQ(screenRow(screenY, screenX, screenX + 5), "abcde ") << "Escape: cut at the field";

    startHeadless(keys({key::backspace, key::backspace, "XY", key::enter}));
    window = openTestWindow();
    (value + "\n").copy(buffer.data(), 11);
    EXPECT_EQ(editField(*window, fieldX, fieldY, 5, buffer, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), "abcdefghXY\n") << "the part out of view kept";
    EXPECT_EQ(screenRow(screenY, screenX, screenX + 7), "«hXY    ");
    EXPECT_FALSE(cellIsFileText(screenX, screenY)) << "the mark is drawn like the frames";
    EXPECT_TRUE(cellIsFileText(screenX + 1, screenY));
}
