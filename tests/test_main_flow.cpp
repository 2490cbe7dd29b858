#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/main_menu.h"
#include "tests/test_support.h"

namespace {

// Ends the splash, or is ignored by the start window when there is none.
constexpr int anyKey = 'x';

HeadlessBackend& backend() {
    return HeadlessBackend::current();
}

}  // namespace

TEST(StartWindow, GeometryCaptionAndButtons) {
    ScratchDir dir;
    const RunResult result = runWholeProgram({anyKey});
    ASSERT_TRUE(result.keysRanOut);
    auto dashes = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "─";
        return out;
    };
    EXPECT_EQ(screenRow(8, 14, 65), "┌" + dashes(17) + "| Varnoset 1.01  |" + dashes(15) + "┐");
    EXPECT_EQ(screenRow(12, 17, 33), "   Edit Cv.cfg   ");
    EXPECT_EQ(screenRow(12, 39, 60), "   1st Time Install   ");
    EXPECT_EQ(screenRow(13, 14, 14), "└");
    EXPECT_EQ(cellAttribute(20, 12) >> 4, 0) << "Edit Cv.cfg is marked";
    EXPECT_EQ(cellAttribute(42, 12) >> 4, 1);
    EXPECT_EQ(cellAttribute(20, 10), 0x71) << "the fill is drawn in the frame colour";
    EXPECT_EQ(backend().presentedCursorShape, 0) << "the cursor stays hidden";
}

TEST(StartWindow, MissingConfigEndsAfterOneKeyWhicheverRoad) {
    for (const auto& script :
         {keys({anyKey, key::enter, 'k'}), keys({anyKey, key::right, key::enter, 'k'})}) {
        ScratchDir dir;
        const RunResult result = runWholeProgram(script);
        EXPECT_FALSE(result.keysRanOut);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.view, ExitView::keepTopRow);
        EXPECT_EQ(screenRow(1, 1, 28), "No cv.cfg found..Press a key");
        EXPECT_EQ(cursorShape(), 2);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(MainMenu, PictureCellByCell) {
    const ScreenImage& image = mainMenuScreen();
    const char* keyLines[] = {"F1: Edit Mood Kludges",     "F2: Edit Origin Lines",
                              "F3: Edit Shift Keys",       "F4: User Editor",
                              "F5: Delete cv.log",         "F6: Color Editor",
                              "F7: Edit Echo Descriptions"};
    for (int i = 0; i < 7; ++i) {
        const std::string text = keyLines[i];
        EXPECT_EQ(imageRow(image, 13 + i, 3, 2 + static_cast<int>(text.size())), text);
        EXPECT_EQ(imageAttribute(image, 3, 13 + i), 0x0D);
    }
    EXPECT_EQ(imageRow(image, 10, 2, 20), "╥ ┌  ╥──┐ ╥  ┬  ╓─┐");
    EXPECT_EQ(imageRow(image, 11, 2, 22), "╟─┴┐ ╟─   ╙──┤  ╙─┐ o");
    EXPECT_EQ(imageRow(image, 12, 2, 22), "╨  ┴ ╨──┘ ╙──┘ ╙──┘ o");
    EXPECT_EQ(imageAttribute(image, 2, 10), 0x01);
    EXPECT_EQ(imageAttribute(image, 22, 12), 0x01);
    EXPECT_EQ(imageRow(image, 16, 35, 70), "- Use Arrow Keys to go through menus");
    EXPECT_EQ(imageRow(image, 17, 35, 72), "- Press Enter to edit what's selected.");
    EXPECT_EQ(imageRow(image, 18, 35, 80), "- Press escape to exit menus, and save changes");
    EXPECT_EQ(imageAttribute(image, 80, 18), 0x0C);
    for (int row : {7, 8, 9, 20, 21, 22, 23, 24, 25})
        for (int x = 1; x <= 80; ++x) {
            EXPECT_EQ(imageRow(image, row, x, x), " ") << row << "," << x;
            EXPECT_EQ(imageAttribute(image, x, row) >> 4, 0) << row << "," << x;
        }
}

TEST(MainMenu, LogoIsHalfBlocksInTheSevenHues) {
    const ScreenImage& image = mainMenuScreen();
    // Bright on dark of one hue, dark of the next on the one before, or a
    // shade on black.
    const int bright[] = {15, 11, 14, 10, 9, 13, 12};
    const int dark[] = {7, 3, 6, 2, 1, 5, 4};
    std::set<int> allowed;
    for (int h = 0; h < 7; ++h) {
        allowed.insert(dark[h] << 4 | bright[h]);
        allowed.insert(dark[h] << 4 | dark[(h + 1) % 7]);
        allowed.insert(bright[h]);
        allowed.insert(dark[h]);
    }
    int halfBlocks = 0;
    for (int row = 1; row <= 6; ++row)
        for (int x = 1; x <= 80; ++x) {
            const std::uint8_t c = image[static_cast<std::size_t>((row - 1) * 80 + x - 1) * 2];
            if (c == ' ') continue;
            ++halfBlocks;
            EXPECT_TRUE(c == 220 || c == 223) << row << "," << x;
            EXPECT_LE(x, 78);
            EXPECT_TRUE(allowed.count(imageAttribute(image, x, row))) << row << "," << x;
        }
    EXPECT_GT(halfBlocks, 200);
}

TEST(MainMenu, IgnoresEverythingButFunctionKeysAndEscape) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    const RunResult result =
        runWholeProgram({anyKey, key::enter, key::enter, key::up, key::down, key::left, 'a', ' ',
                         key::del, key::pageDown, extendedKey | 66, extendedKey | 27});
    EXPECT_TRUE(result.keysRanOut);
    EXPECT_EQ(screenCells, mainMenuScreen());
    EXPECT_EQ(backend().presented, mainMenuScreen());
    EXPECT_FALSE(dir.exists("backup.cfg"));
    EXPECT_FALSE(dir.exists("new.cfg"));
}

TEST(MainMenu, EscapeSavesClearsTheScreenAndEnds) {
    ScratchDir dir;
    const std::string sample = fixture("sample");
    dir.write("cv.cfg", sample);
    const RunResult result = runWholeProgram({anyKey, key::enter, key::escape});
    EXPECT_FALSE(result.keysRanOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.view, ExitView::cleared);
    EXPECT_EQ(dir.read("cv.cfg"), sample);
    EXPECT_EQ(dir.read("backup.cfg"), sample);
    EXPECT_FALSE(dir.exists("new.cfg"));
    EXPECT_EQ(screenRow(1), std::string(80, ' '));
    EXPECT_EQ(cursorShape(), 2);
}
