#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/config_messages.h"
#include "app/main_flow.h"
#include "app/main_menu.h"
#include "config/config_lines.h"
#include "console/code_page.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "tests/test_support.h"
#include "ui/field_editor.h"
#include "ui/window.h"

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
    // The dash takes three bytes in UTF-8, so a std::string fill with a count and one char cannot
    // make the run.
    auto dashes = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "─";
        return out;
    };
    // The parts add up to the window's width: 1 + 17 + 18 + 15 + 1 = 52 cells, columns 14 to 65.
    EXPECT_EQ(screenRow(8, 14, 65), "┌" + dashes(17) + "| Varnoset 1.01  |" + dashes(15) + "┐");
    EXPECT_EQ(screenRow(12, 17, 33), "   Edit Cv.cfg   ");
    EXPECT_EQ(screenRow(12, 39, 60), "   1st Time Install   ");
    EXPECT_EQ(screenRow(13, 14, 14), "└");
    EXPECT_EQ(cellAttribute(20, 12) >> 4, 0) << "Edit Cv.cfg is marked";
    // The unmarked button has a blue background, where the marked one has black.
    EXPECT_EQ(cellAttribute(42, 12) >> 4, 1);
    EXPECT_EQ(cellAttribute(20, 10), 0x71) << "the fill is drawn in the frame colour";
    EXPECT_EQ(backend().presentedCursorShape, 0) << "the cursor stays hidden";
}

TEST(StartWindow, MissingConfigEndsAfterOneKeyWhicheverRoad) {
    // Enter alone takes Edit Cv.cfg, Right and Enter take 1st Time Install. The final 'k' answers
    // the "Press a key" message, so both scripts let the program end by itself.
    for (const auto& script :
         {keys({anyKey, key::enter, 'k'}), keys({anyKey, key::right, key::enter, 'k'})}) {
        ScratchDir dir;
        const RunResult result = runWholeProgram(script);
        EXPECT_FALSE(result.keysRanOut);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.view, ExitView::keepTopRow);
        EXPECT_EQ(screenRow(1, 1, 28), "No cv.cfg found..Press a key");
        EXPECT_EQ(cursorShape(), 2);
        // Neither road may create a file when there is no configuration to work on.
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
    // The rows that hold neither logo nor text must be spaces on black; the foreground of a space
    // does not show and is not checked.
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
    // Each entry is the one above it less 8, the bit that makes a DOS colour bright, so one index
    // names the same hue in both arrays.
    const int dark[] = {7, 3, 6, 2, 1, 5, 4};
    std::set<int> allowed;
    for (int h = 0; h < 7; ++h) {
        allowed.insert(dark[h] << 4 | bright[h]);
        // Upper bits are the background. For h = 0 this gives 0x73, the second hue on the first,
        // and the remainder joins the last hue to the first: h = 6 gives 0x47.
        allowed.insert(dark[h] << 4 | dark[(h + 1) % 7]);
        allowed.insert(bright[h]);
        allowed.insert(dark[h]);
    }
    int halfBlocks = 0;
    for (int row = 1; row <= 6; ++row)
        for (int x = 1; x <= 80; ++x) {
            // The image holds a character byte and an attribute byte per cell, row after row,
            // hence the doubled index.
            const std::uint8_t c = image[static_cast<std::size_t>((row - 1) * 80 + x - 1) * 2];
            if (c == ' ') continue;
            ++halfBlocks;
            // In code page 437, 220 is the lower half block and 223 the upper one.
            EXPECT_TRUE(c == 220 || c == 223) << row << "," << x;
            EXPECT_LE(x, 78);
            EXPECT_TRUE(allowed.count(imageAttribute(image, x, row))) << row << "," << x;
        }
    // An empty logo would pass the loop without a single check, so a minimum of drawn cells is
    // required.
    EXPECT_GT(halfBlocks, 200);
}

TEST(MainMenu, IgnoresEverythingButFunctionKeysAndEscape) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    const RunResult result =
        runWholeProgram({anyKey, key::enter, key::enter, key::up, key::down, key::left, 'a', ' ',
                         key::del, key::pageDown, extendedKey | scan::f8, extendedKey | 27});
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
    // Nothing was edited, so saving must reproduce the loaded bytes, and the backup holds the same
    // text.
    EXPECT_EQ(dir.read("cv.cfg"), sample);
    EXPECT_EQ(dir.read("backup.cfg"), sample);
    EXPECT_FALSE(dir.exists("new.cfg"));
    EXPECT_EQ(screenRow(1), std::string(80, ' '));
    EXPECT_EQ(cursorShape(), 2);
}

// What each layer keeps between calls is one value; the reset gives every one
// of them a fresh one, whatever the run before left.
TEST(ProgramState, ResetLeavesNothingOfTheRunBefore) {
    ScratchDir dir;
    ASSERT_EQ(runWholeProgram({anyKey, key::enter, 'k'}).view, ExitView::keepTopRow);
    std::string error;
    ASSERT_TRUE(selectFileCodePage(866, error)) << error;
    setTextWindow(5, 5, 20, 10);
    setCursorShape(0);
    consoleWrite("x");
    loadConfigText(dir, fixture("sample"));
    placeNewUser(0);
    rewriteWatcher = [](Rewrite, int) {};
    fieldEnterWatcher = [](int, std::string_view, std::string_view) {};
    failNextAllocations(3);
    highlightRow = 7;
    activeScheme = 2;
    currentUser.name.assign("Someone\n");

    resetProgramState(std::make_unique<HeadlessBackend>(std::vector<int>{}));
    EXPECT_EQ(fileCodePage(), defaultCodePage);
    EXPECT_EQ(fileByteToCodePoint(0x80), U'\u00C7');
    const TextWindow whole = activeTextWindow();
    EXPECT_EQ(std::vector<int>({whole.left, whole.top, whole.right, whole.bottom}),
              std::vector<int>({1, 1, 80, 25}));
    EXPECT_EQ(cursorShape(), 2);
    EXPECT_EQ(screenRow(5), std::string(80, ' '));
    EXPECT_EQ(configLines.lineCount, 0);
    EXPECT_EQ(newUserPending, 0);
    EXPECT_EQ(newUserIndex, 0);
    EXPECT_EQ(rewriteWatcher, nullptr);
    EXPECT_EQ(fieldEnterWatcher, nullptr);
    EXPECT_FALSE(allocationFails());
    EXPECT_EQ(highlightRow, 0);
    EXPECT_EQ(activeScheme, 0);
    EXPECT_EQ(currentUser.name.view(), "");
    EXPECT_EQ(exitViewAfterRun(), ExitView::cleared);
    testing::internal::CaptureStderr();
    reportAfterRun(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
