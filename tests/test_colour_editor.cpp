#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/editors.h"
#include "tests/failing_allocation.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

// The bar swaps the background nibble 0 for 7, and blinking adds the top bit 0x80. The active word
// keeps its own foreground 5 under the bar: 0x85 | 0x70 is 0xF5.
constexpr std::uint8_t plainWord = 0x0F, blinkingWord = 0x85;
constexpr std::uint8_t barWord = 0x7F, blinkingBarWord = 0xF5;

// Runs the editor until the script runs out, leaving its window on screen.
void runUntilKeysRunOut() {
    if (!keysRanOut(runColourEditor)) ADD_FAILURE() << "the editor left before the keys ran out";
}

}  // namespace

TEST(ColourEditor, RowsShowEachSchemeInItsOwnColours) {
    ScratchDir dir;
    startHeadless({});
    dir.write("cv.cfg", fixture("colour_schemes.cfg"));
    ASSERT_EQ(loadConfig(), 1);
    runUntilKeysRunOut();

    // The arguments are the row, then the first and last column, both included: 30 to 50 is
    // exactly these 21 characters.
    EXPECT_EQ(screenRow(1, 30, 50), "| VNS: Color Editor |");
    EXPECT_EQ(screenRow(3, 3, 60), "        -1-  -2-  -3-  -4-  -5-  -6-  -7-  -8-  -9-  -10- ");
    EXPECT_EQ(screenRow(4, 3, 75),
              "Colors   7    15   14   11   3    1    112  31   10   12    Classic      ");
    EXPECT_EQ(screenRow(5, 3, 74),
              "Colors   15   14   11   10   27   30   112  79   14   12    Ocean       ");
    // Long numbers show their first three digits; missing ones are blank.
    EXPECT_EQ(screenRow(6, 3, 74), "Colors   300  123  5" + std::string(40, ' ') + "Short       ");
    // Twelve characters of the name fill columns 63 to 74, and column 75 stays blank after them.
    EXPECT_EQ(screenRow(7, 63, 75), "Forest_and_F ");
    // Read from the whole line, however far its values stand in.
    EXPECT_EQ(screenRow(8, 12, 14), "1  ");
    EXPECT_EQ(screenRow(8, 63, 74), "Faraway     ");
    // Five schemes take rows 4 to 8, so row 9 is the first one without a scheme and must be empty
    // from edge to edge.
    EXPECT_EQ(screenRow(9, 3, 78), std::string(76, ' '));
    EXPECT_EQ(screenRow(23, 3, 69),
              "      Blinking colour marks the active color scheme, press return  ");
    EXPECT_EQ(screenRow(24, 3, 70),
              "              on a new scheme to select or try that one             ");

    struct Row {
        int y;
        std::vector<int> colours;
    };
    // An attribute is one byte, so the value 300 colours its cells with 300 & 0xFF = 44 although
    // its text reads 300. Values the line lacks count as 0.
    const Row rows[] = {
        {4, {7, 15, 14, 11, 3, 1, 112, 31, 10, 12}},
        {6, {300 & 0xFF, 123, 5, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        for (int k = 0; k < 10; ++k) {
            // Each colour takes five columns: three cells in its own attribute, then two plain
            // ones. The tenth (k = 9) starts at 57 and its gap ends at 61, just before the name
            // column.
            const int x = 12 + 5 * k;
            for (int dx = 0; dx < 3; ++dx)
                EXPECT_EQ(cellAttribute(x + dx, row.y), row.colours[static_cast<std::size_t>(k)])
                    << "row " << row.y << " colour " << k + 1;
            EXPECT_EQ(cellAttribute(x + 3, row.y), 15);
            EXPECT_EQ(cellAttribute(x + 4, row.y), 15);
        }
        EXPECT_EQ(cellAttribute(63, row.y), 15);
    }
    // The bar on the first row, the active scheme's word blinking below it.
    for (int x = 3; x <= 9; ++x) EXPECT_EQ(cellAttribute(x, 4), barWord) << x;
    // Blinking covers only the six letters of the word, columns 3 to 8, while the bar also takes
    // column 9. That column therefore tells the two apart.
    for (int x = 3; x <= 8; ++x) EXPECT_EQ(cellAttribute(x, 5), blinkingWord) << x;
    EXPECT_EQ(cellAttribute(9, 5), plainWord);
    EXPECT_EQ(cellAttribute(3, 6), plainWord);
    // activeScheme is an index from 0 and highlightRow a screen row, so scheme 1 is drawn on row 4
    // + 1 = 5 while the bar starts on row 4, whatever is active.
    EXPECT_EQ(activeScheme, 1);
    EXPECT_EQ(highlightRow, 4);
}

TEST(ColourEditor, EnterMovesTheActiveMarkBetweenLines) {
    struct Case {
        const char* what;
        std::string config;
        int activeBefore;
        std::vector<int> script;
        std::vector<std::string> linesAfter;
        int activeAfter;
    };
    // A full table: the active line has no room for its '%'.
    const std::string wide = "Colors 1 Aa" + std::string(137, ' ') + "\n";
    std::string full;
    std::vector<std::string> fullLines(static_cast<std::size_t>(maxLinePieces - 2), "f\n");
    for (const std::string& line : fullLines) full += line;
    fullLines.insert(fullLines.end(), {wide, "%Colors 2 Bb\n"});
    const Case cases[] = {
        {"a full table: no second active line, nothing changed", full + wide + "%Colors 2 Bb\n", 0,
         keys({key::down, key::enter, " ", key::escape}), fullLines, 0},
        {"another scheme",
         "%Colors 1 Aa\nColors 2 Bb\n%Colors 3 Cc\n",
         0,
         keys({key::down, key::down, key::enter, key::escape}),
         {"%Colors 1 Aa\n", "%Colors 2 Bb\n", " Colors 3 Cc\n"},
         2},
        {"the active scheme itself",
         "%Colors 1 Aa\nColors 2 Bb\n",
         0,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa\n", " Colors 2 Bb\n"},
         1},
        {"blanks before the C are dropped",
         "%Colors 1 Aa\n \t Colors 2 Bb\n",
         0,
         keys({key::enter, key::escape}),
         {" Colors 1 Aa\n", "%Colors 2 Bb\n"},
         0},
        {"no active line: scheme 0 is taken as active",
         "%Colors 1 Aa\n% Colors 2 Bb\n",
         0,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa\n", "  Colors 2 Bb\n"},
         1},
        {"no active line: the earlier choice stays",
         "%Colors 1 Aa\n% Colors 2 Bb\n%Colors 3 Cc\n",
         1,
         keys({key::enter, key::escape}),
         {" Colors 1 Aa\n", "%Colors 2 Bb\n", "%Colors 3 Cc\n"},
         0},
        {"an earlier choice beyond the list comments nothing out",
         "%Colors 1 Aa\n%Colors 2 Bb\n",
         7,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa\n", " Colors 2 Bb\n"},
         1},
        {"several active lines: the last is commented out, the chosen one kept",
         "Colors 1 Aa\nColors 2 Bb\n%Colors 3 Cc\n",
         0,
         keys({key::enter, key::escape}),
         {"Colors 1 Aa\n", "%Colors 2 Bb\n", "%Colors 3 Cc\n"},
         0},
        {"a single scheme",
         "%Colors 1 Aa\n",
         0,
         keys({key::enter, key::escape}),
         {" Colors 1 Aa\n"},
         0},
        {"no scheme: Enter changes nothing",
         "Mood x\n",
         3,
         keys({key::enter, key::down, key::pageDown, key::up, key::enter, key::escape}),
         {"Mood x\n"},
         3},
        // A line longer than one entry is one line: the mark pushes its text on.
        {"an active line of 149 characters and more is switched whole",
         "Colors 1 Aa" + std::string(138, ' ') + "rest\n%Colors 2 Bb\n",
         0,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa" + std::string(137, ' '), " rest\n", " Colors 2 Bb\n"},
         1},
        {"a long line with blanks before its C",
         "%Colors 0 Zz\n  Colors 1 Aa" + std::string(140, ' ') + "\n",
         0,
         keys({key::enter, key::escape}),
         {" Colors 0 Zz\n", "%Colors 1 Aa" + std::string(137, ' '), "   \n"},
         0},
        {"a line the mark makes longer than its entries grows by one",
         "Colors 1 Aa" + std::string(137, ' ') + "\n%Colors 2 Bb\n",
         0,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa" + std::string(137, ' '), "\n", " Colors 2 Bb\n"},
         1},
        {"a line the mark makes fill its entry exactly",
         "Colors 1 Aa" + std::string(136, ' ') + "\n%Colors 2 Bb\n",
         0,
         keys({key::down, key::enter, key::escape}),
         {"%Colors 1 Aa" + std::string(136, ' ') + "\n", " Colors 2 Bb\n"},
         1},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        startHeadless(c.script);
        loadConfigText(dir, c.config);
        activeScheme = static_cast<std::int16_t>(c.activeBefore);
        runColourEditor();
        EXPECT_EQ(tableLines(), c.linesAfter) << c.what;
        EXPECT_EQ(activeScheme, c.activeAfter) << c.what;
    }
}

// Enter keeps the editor open and shows the change at once: two downs bring the bar to row 6,
// where the word now blinks, and row 5 goes back to plain.
TEST(ColourEditor, ChosenRowBlinksOnTheBarAndTheOldOneStops) {
    ScratchDir dir;
    startHeadless(keys({key::down, key::down, key::enter}));
    dir.write("cv.cfg", fixture("colour_schemes.cfg"));
    ASSERT_EQ(loadConfig(), 1);
    runUntilKeysRunOut();
    for (int x = 3; x <= 8; ++x) {
        EXPECT_EQ(cellAttribute(x, 5), plainWord) << x;
        EXPECT_EQ(cellAttribute(x, 6), blinkingBarWord) << x;
    }
    EXPECT_EQ(screenRow(6, 3, 8), "Colors");
}

TEST(ColourEditor, BarMovesStopAtTheEndsOfTheList) {
    struct Case {
        std::vector<int> script;
        int row;
    };
    // With five schemes the bar can stand on rows 4 to 8. Page Down makes more moves than the list
    // has rows, so it has to stop at 8 rather than run past the end.
    const Case cases[] = {
        {keys({key::up}), 4},
        {keys({key::pageDown}), 8},
        {keys({key::pageDown, key::down}), 8},
        {keys({key::pageDown, key::pageUp}), 4},
        {keys({key::down, key::down, key::up}), 5},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        startHeadless(c.script);
        dir.write("cv.cfg", fixture("colour_schemes.cfg"));
        ASSERT_EQ(loadConfig(), 1);
        runUntilKeysRunOut();
        EXPECT_EQ(highlightRow, c.row);
        for (int y = 4; y <= 8; ++y) {
            const bool bar = y == c.row;
            const bool active = y == 5;
            // Bar and blinking are independent, which gives four possible words. Column 9 lies
            // beyond the word, so there only the bar counts.
            const std::uint8_t word =
                bar ? (active ? blinkingBarWord : barWord) : (active ? blinkingWord : plainWord);
            EXPECT_EQ(cellAttribute(3, y), word) << "row " << y;
            EXPECT_EQ(cellAttribute(9, y), bar ? barWord : plainWord) << "row " << y;
        }
    }
}

// Rows 4 to 22 show 19 of the 25 schemes, A to Y, so the list has to scroll.
TEST(ColourEditor, LongListScrollsUnderTheInstructions) {
    std::string config;
    for (int i = 0; i < 25; ++i)
        config += "%Colors 1 2 3 4 5 6 7 8 9 10 Scheme" + std::string(1, 'A' + i) + "\n";
    ScratchDir dir;
    startHeadless(keys({key::pageDown, key::enter}));
    loadConfigText(dir, config);
    runUntilKeysRunOut();
    // Twenty moves: eighteen rows down, then two schemes scrolled in.
    EXPECT_EQ(highlightRow, 22);
    EXPECT_EQ(screenRow(4, 63, 69), "SchemeC");
    EXPECT_EQ(screenRow(22, 63, 69), "SchemeU");
    EXPECT_EQ(cellAttribute(3, 22), blinkingBarWord);
    // The instructions sit directly below the list on rows 23 and 24, and scrolling must not carry
    // them along.
    EXPECT_EQ(screenRow(23, 9, 17), "Blinking ");
    EXPECT_EQ(screenRow(24, 17, 18), "on");
    EXPECT_EQ(activeScheme, 20);
    EXPECT_EQ(std::string(configLines.lines[20].view()), " Colors 1 2 3 4 5 6 7 8 9 10 SchemeU\n");

    // Two Page Downs stop at the last scheme, Y, with G on the top row. Twenty moves up are then
    // eighteen rows to row 4 and two schemes scrolled in, which puts E on top and W on row 22.
    startHeadless(keys({key::pageDown, key::pageDown, key::pageUp}));
    loadConfigText(dir, config);
    runUntilKeysRunOut();
    EXPECT_EQ(highlightRow, 4);
    EXPECT_EQ(screenRow(4, 63, 69), "SchemeE");
    EXPECT_EQ(screenRow(22, 63, 69), "SchemeW");
    EXPECT_EQ(cellAttribute(3, 4), barWord);
}

TEST(ColourEditor, EscapeRestoresTheScreenAndAMissingWindowChangesNothing) {
    ScratchDir dir;
    for (const int failing : {0, 1}) {
        startHeadless(keys({key::down, key::enter, key::escape}));
        dir.write("cv.cfg", fixture("colour_schemes.cfg"));
        ASSERT_EQ(loadConfig(), 1);
        const ScreenImage before = screenCells;
        const std::vector<std::string> linesBefore = tableLines();
        // Armed after the screen and the table have been captured, directly before the editor that
        // is to meet the failure. The first pass arms none.
        failNextAllocations(failing);
        runColourEditor();
        EXPECT_EQ(screenCells, before) << failing;
        // Without its window the editor must not act on the scripted Down and Enter. With it, the
        // edit stays in the table even though Escape puts the old screen back.
        if (failing == 1) {
            EXPECT_EQ(tableLines(), linesBefore);
        } else {
            EXPECT_NE(tableLines(), linesBefore);
        }
    }
}

// Memory running out while the scheme lines are gathered opens nothing.
TEST(ColourEditor, SchemesThatCannotBeHeldOpenNothing) {
    ScratchDir dir;
    startHeadless(keys({key::enter, key::escape}));
    dir.write("cv.cfg", fixture("colour_schemes.cfg"));
    ASSERT_EQ(loadConfig(), 1);
    const ScreenImage before = screenCells;
    const std::vector<std::string> linesBefore = tableLines();
    failAllocationAfter(0);
    EXPECT_NO_THROW(runColourEditor());
    stopFailingAllocations();
    EXPECT_EQ(screenCells, before);
    EXPECT_EQ(tableLines(), linesBefore);
}

// A scheme's name starts at its first letter in the file's code page: É
// and Ж are letters there, as A is. The keyword and its one blank, a tab
// too, are no part of it.
TEST(ColourEditor, NamesStartAtALetterOfTheFilesCodePage) {
    struct Case {
        int codePage;
        std::string keyword, name, shown;
    };
    const Case cases[] = {
        {850, "Colors ", "\x90t\x82 clair", "Été clair   "},
        {866, "Colors ", "\x86\xf1\xab\xe2\xeb\xa9", "Жёлтый      "},
        {437, "Colors ",
         "\x8e"
         "rger",
         "Ärger       "},
        {437, "Colors\t", "Tabbed", "Tabbed      "},
    };
    for (const Case& c : cases) {
        const CodePageChoice page(c.codePage);
        ASSERT_TRUE(page.chosen) << page.error;
        ScratchDir dir;
        startHeadless({});
        loadConfigText(dir, c.keyword + "7 15 14 11 3 1 112 31 10 12 " + c.name + "\n");
        runUntilKeysRunOut();
        EXPECT_EQ(screenRow(4, 63, 74), c.shown) << c.codePage << " " << c.name;
    }
}
