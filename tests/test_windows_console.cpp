// The Windows console's records and cells as the program's keys and screen:
// the key table, the paste, the mouse and the attributes, checked without a
// console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"
#include "windows_console/console_cells.h"
#include "windows_console/console_keys.h"

namespace {

using namespace windowsConsole;
using Kind = KeyInput::Kind;

constexpr unsigned shiftKey = modifier::shift, ctrlKey = modifier::leftCtrl,
                   altKey = modifier::leftAlt, altGr = modifier::rightAlt | modifier::leftCtrl;

KeyRecord press(int virtualKey, char16_t character = 0, unsigned modifiers = 0) {
    return {true, 1, virtualKey, character, modifiers};
}

// A character typed as the console reports it: key down, key up.
std::vector<KeyRecord> typed(std::u16string_view text) {
    std::vector<KeyRecord> keys;
    for (const char16_t c : text) {
        const int virtualKey = c == u'\r' ? vk::enter : c >= u'a' && c <= u'z' ? c - 32 : 0;
        keys.push_back(press(virtualKey, c));
        keys.push_back({false, 1, virtualKey, c, 0});
    }
    return keys;
}

TEST(WindowsConsoleKeys, VirtualKeysAndModifiersAreTheDosKeys) {
    struct Case {
        const char* name;
        KeyRecord key;
        Kind kind;
        int value;
    };
    const Case cases[] = {
        {"F1", press(vk::f1), Kind::extended, scan::f1},
        {"F10", press(vk::f10), Kind::extended, scan::f10},
        {"Shift+F1", press(vk::f1, 0, shiftKey), Kind::extended, 84},
        {"Ctrl+F10", press(vk::f10, 0, ctrlKey), Kind::extended, 103},
        {"Alt+F10", press(vk::f10, 0, altKey), Kind::extended, 113},
        {"Alt+Shift+F1: Alt counts", press(vk::f1, 0, altKey | shiftKey), Kind::extended, 104},
        {"F11", press(vk::f11), Kind::extended, scan::f11},
        {"Shift+F12", press(vk::f12, 0, shiftKey), Kind::extended, 136},
        {"Alt+F12", press(vk::f12, 0, altKey), Kind::extended, 140},
        {"Up", press(vk::up), Kind::extended, scan::up},
        {"Shift+Down", press(vk::down, 0, shiftKey), Kind::extended, scan::down},
        {"Ctrl+Left", press(vk::left, 0, ctrlKey), Kind::extended, 115},
        {"Alt+PgDn", press(vk::pageDown, 0, altKey), Kind::extended, 161},
        {"PgUp", press(vk::pageUp), Kind::extended, scan::pageUp},
        {"Home", press(vk::home), Kind::extended, 71},
        {"Ins", press(vk::insert), Kind::extended, 82},
        {"Del", press(vk::del), Kind::extended, scan::del},
        {"Enter", press(vk::enter, u'\r'), Kind::character, keyEnter},
        {"Alt+Enter", press(vk::enter, u'\r', altKey), Kind::extended, 28},
        {"Escape", press(vk::escape, 0x1B), Kind::character, keyEscape},
        {"Backspace", press(vk::back, 8), Kind::character, keyBackspace},
        {"Tab", press(vk::tab, u'\t'), Kind::character, '\t'},
        {"Shift+Tab", press(vk::tab, 0, shiftKey), Kind::extended, 15},
        {"Alt+1 may stand for F1", press('1', 0, altKey), Kind::altDigit, 1},
        {"Alt+0 for F10", press('0', 0, altKey), Kind::altDigit, 10},
        {"Alt+Q", press('Q', 0, altKey), Kind::extended, 16},
        {"Alt+M", press('M', 0, altKey), Kind::extended, 50},
        {"Right Alt+/", press(0xBF, 0, modifier::rightAlt), Kind::extended, 53},
        {"Ctrl+A", press('A', 1, ctrlKey), Kind::character, 1},
        {"a", press('A', u'a'), Kind::character, 'a'},
        {"e acute in 437", press(0, u'\u00E9'), Kind::character, 130},
        {"AltGr types its character", press('Q', u'@', altGr), Kind::character, '@'},
        {"a Cyrillic letter 437 lacks", press(0, u'\u0416'), Kind::refused, 0},
    };
    for (const Case& c : cases) {
        const auto in = keyInputOf(c.key);
        ASSERT_TRUE(in) << c.name;
        EXPECT_EQ(in->kind, c.kind) << c.name;
        EXPECT_EQ(in->value, c.value) << c.name;
    }
}

// Where Alt digits are no function keys, they are what a terminal's
// Escape and digit are.
TEST(WindowsConsoleKeys, AltDigitsElsewhereAreTheTerminalsKeys) {
    const std::pair<int, int> digits[] = {
        {'1', scan::f1}, {'7', scan::f7}, {'8', 127}, {'9', 128}, {'0', 129}};
    for (const auto& [digit, scan] : digits) {
        const auto in = keyInputOf(press(digit, 0, altKey));
        ASSERT_TRUE(in) << char(digit);
        EXPECT_EQ(in->scan, scan) << char(digit);
    }
}

TEST(WindowsConsoleKeys, KeysThatAreNoInputGiveNone) {
    EXPECT_FALSE(keyInputOf({false, 1, 'A', u'a', 0})) << "a key let go";
    EXPECT_FALSE(keyInputOf(press(vk::shift, 0, shiftKey))) << "Shift alone";
    EXPECT_FALSE(keyInputOf(press(vk::menu, 0, altKey))) << "Alt alone";
    EXPECT_FALSE(keyInputOf(press(0x20, u' ', altKey))) << "Alt with a key DOS gives nothing";
    EXPECT_FALSE(keyInputOf(press(0, 0xD83D))) << "the first half of a pair";
    // Alt and keypad digits: the character comes as Alt is let go.
    const auto composed = keyInputOf({false, 1, vk::menu, u'\u00E9', 0});
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->value, 130);
}

TEST(WindowsConsoleKeys, OnlyCtrlCIsTheInterrupt) {
    EXPECT_TRUE(isInterrupt(press('C', 3, ctrlKey)));
    EXPECT_TRUE(isInterrupt(press('C', 3, modifier::rightCtrl)));
    EXPECT_FALSE(isInterrupt(press('C', u'c')));
    EXPECT_FALSE(isInterrupt(press('C', 0, altGr)));
    EXPECT_FALSE(isInterrupt({false, 1, 'C', 3, ctrlKey}));
}

TEST(WindowsConsolePaste, TextWaitingAtOnceIsAPasteAndKeysAreNot) {
    EXPECT_TRUE(isPaste(typed(u"hello")));
    EXPECT_TRUE(isPaste(typed(u"one\rtwo")));
    EXPECT_FALSE(isPaste(typed(u"a"))) << "one key as typed";
    EXPECT_FALSE(isPaste(typed(u"\r\r"))) << "no text in it";
    std::vector<KeyRecord> keyAndArrow = typed(u"a");
    keyAndArrow.push_back(press(vk::down));
    EXPECT_FALSE(isPaste(keyAndArrow)) << "a key and an arrow waiting";
    EXPECT_FALSE(isPaste(std::vector<KeyRecord>{press('C', 3, ctrlKey), press('V', 22, ctrlKey)}))
        << "controls are no text";
    KeyRecord repeated = press('A', u'a');
    repeated.repeat = 3;
    EXPECT_TRUE(isPaste(std::vector<KeyRecord>{repeated}));
    EXPECT_TRUE(isPaste(std::vector<KeyRecord>{press(0, u'@', altGr), press(0, u'#', altGr)}));
}

TEST(WindowsConsolePaste, APasteIsTextAloneWithOneRefusalForItAll) {
    // Escape, an arrow and Ctrl-C in a paste are part of it, not keys.
    std::vector<KeyRecord> keys = typed(u"a\u0416b\u0416\r\u00E9\x1b");
    keys.push_back(press(vk::up));
    keys.push_back(press('C', 3, ctrlKey));
    ASSERT_TRUE(isPaste(keys));
    const std::vector<KeyInput> in = pastedInput(keys);
    std::vector<std::pair<Kind, int>> got;
    for (const KeyInput& k : in) got.emplace_back(k.kind, k.value);
    const std::vector<std::pair<Kind, int>> want = {
        {Kind::paste, 'a'}, {Kind::refused, 0}, {Kind::paste, 'b'}, {Kind::paste, 130}};
    EXPECT_EQ(got, want);
}

TEST(WindowsConsoleMouse, ALeftPressOrAWheelNotchOnAScreenCell) {
    const MouseRecord click{9, 4, mouse::leftButton, 0};
    const auto at = pointerOf(click, 0, 0, 0, 0);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->kind, Pointer::click);
    EXPECT_EQ(at->column, 10);
    EXPECT_EQ(at->row, 5);
    // The window scrolled down the buffer, and a 24-row view without row 1.
    const auto shifted = pointerOf({9, 104, mouse::leftButton, 0}, 0, 0, 100, 1);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->row, 6);
    EXPECT_FALSE(pointerOf(click, mouse::leftButton, 0, 0, 0)) << "the button held";
    EXPECT_FALSE(pointerOf({9, 4, mouse::leftButton, mouse::moved}, 0, 0, 0, 0)) << "a drag";
    EXPECT_FALSE(pointerOf({80, 4, mouse::leftButton, 0}, 0, 0, 0, 0)) << "right of the screen";
    EXPECT_FALSE(pointerOf({9, 4, 0x02, 0}, 0, 0, 0, 0)) << "the right button";
    const auto up = pointerOf({1, 1, 0x00780000, mouse::wheeled}, 0, 0, 0, 0);
    const auto down = pointerOf({1, 1, 0xFF880000, mouse::wheeled}, 0, 0, 0, 0);
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->kind, Pointer::wheelUp);
    EXPECT_EQ(down->kind, Pointer::wheelDown);
}

TEST(WindowsConsoleCells, AttributesKeepTheirColoursAndBlinkSwapsThem) {
    for (int a = 0; a < 0x80; ++a)
        EXPECT_EQ(consoleAttribute(static_cast<std::uint8_t>(a), nullptr), a) << a;
    // Blink is no bright background: the colours swap, so a blinking cell
    // never shows like the same colours without blink.
    EXPECT_EQ(consoleAttribute(0x9E, nullptr), 0xE1);
    for (int a = 0x80; a < 0x100; ++a) {
        const int fg = a & 0x0F, bg = (a >> 4) & 7;
        if (fg == bg) continue;
        EXPECT_NE(consoleAttribute(static_cast<std::uint8_t>(a), nullptr),
                  consoleAttribute(static_cast<std::uint8_t>(a & 0x7F), nullptr))
            << a;
    }
}

TEST(WindowsConsoleCells, TheFieldsCursorStandsApartInColourAndWithout) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    const RunResult result = runWholeProgram({' ', key::enter, key::f(1), key::enter});
    ASSERT_TRUE(result.keysRanOut);
    const ScreenImage image = screenCells;
    // The field: its text on light grey, then the blinking cursor cell and
    // the filler.
    int y = 0, x = 0;
    for (int row = 1; row <= screenRows && y == 0; ++row)
        for (int column = 1; column < screenColumns; ++column)
            if ((imageAttribute(image, column, row) & 0x70) == 0x70 &&
                image[((row - 1) * screenColumns + column - 1) * 2] != ' ') {
                y = row;
                x = column;
                break;
            }
    ASSERT_GT(y, 0);
    while ((imageAttribute(image, x + 1, y) & 0x70) == 0x70) ++x;
    TerminalStrings plain;
    plain.sgr0 = "\x1b[m";
    plain.bold = "\x1b[1m";
    plain.blink = "\x1b[5m";
    plain.reverse = "\x1b[7m";
    plain.palette = Palette::none;
    const ScreenTables monochrome(plain);
    for (const ScreenTables* looks : {static_cast<const ScreenTables*>(nullptr), &monochrome}) {
        const auto text = consoleAttribute(imageAttribute(image, x, y), looks);
        const auto cursor = consoleAttribute(imageAttribute(image, x + 1, y), looks);
        const auto filler = consoleAttribute(imageAttribute(image, x + 2, y), looks);
        EXPECT_NE(text, cursor) << (looks ? "monochrome" : "colour");
        EXPECT_NE(cursor, filler) << (looks ? "monochrome" : "colour");
    }
}

TEST(WindowsConsoleCells, CharactersAndTheDosPalette) {
    EXPECT_EQ(consoleCharacter(0xC9, false), u'\u2554');
    EXPECT_EQ(consoleCharacter(0, false), u' ');
    EXPECT_EQ(consoleCharacter('A', true), u'A');
    const auto table = dosColourTable();
    EXPECT_EQ(table[1], 0xAA0000u) << "blue, as COLORREF 0x00BBGGRR";
    EXPECT_EQ(table[6], 0x0055AAu) << "brown";
    EXPECT_EQ(table[14], 0x55FFFFu) << "yellow";
}

}  // namespace
