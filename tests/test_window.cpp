#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/test_support.h"
#include "ui/chooser.h"
#include "ui/window.h"

namespace {

// Every third cell is tagged as the file's text: a restore must bring the
// tags back with the bytes.
void fillScreen(char c, std::uint8_t attribute) {
    for (std::size_t i = 0; i < screenCells.size(); i += 2) {
        screenCells[i] = static_cast<std::uint8_t>(c);
        screenCells[i + 1] = attribute;
        screenCells.fileText[i / 2] = i / 2 % 3 == 0;
    }
}

int exitStatusOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

}  // namespace

TEST(Window, FrameGeometryAndCaptionColumn) {
    struct Case {
        int left, top, right, bottom;
        std::string caption;
        int captionLength;
        int width, height, roundedLength, captionColumn;
    };
    const Case cases[] = {
        {14, 8, 66, 13, "Varnoset 1.01 ", 13, 52, 6, 14, 19},
        {1, 1, 80, 25, "Echo Description editor -- VNS", 29, 79, 25, 30, 24},
        {14, 8, 66, 13, "", 0, 52, 6, 0, 26},
    };
    for (const auto& c : cases) {
        startHeadless({});
        fillScreen('.', 0x07);
        WindowPtr w =
            openWindow(c.left, c.top, c.right, c.bottom, 15, 7, 1, c.caption, c.captionLength);
        ASSERT_TRUE(w);
        drawFrame(*w);
        EXPECT_EQ(w->width, c.width);
        EXPECT_EQ(w->height, c.height);
        EXPECT_EQ(w->captionLength, c.roundedLength);
        // The caption's bar stands at its column on the top border.
        const int barColumn = c.left + c.captionColumn - 1;
        EXPECT_EQ(screenRow(c.top, barColumn, barColumn + 1), "| ") << c.caption;
        EXPECT_EQ(
            screenRow(c.top, barColumn + 2, barColumn + 1 + static_cast<int>(c.caption.size())),
            c.caption);
        EXPECT_EQ(screenRow(c.top, c.left, c.left), "┌");
        EXPECT_EQ(screenRow(c.bottom, c.left + c.width - 1, c.left + c.width - 1), "┘");
        // The rectangle's last column is cleared by the open, never drawn on.
        EXPECT_EQ(screenRow(c.top + 1, c.right, c.right), " ");
        EXPECT_EQ(cellAttribute(c.left, c.top), 0x71);  // blue frame on light grey
        drawFrame(*w);
        EXPECT_EQ(w->captionLength, c.roundedLength) << "a second frame rounds no further";
        closeWindow(std::move(w));
    }
}

TEST(Window, CaptionAsLongAsTheWidthPassesOneMoreEndsTheRun) {
    startHeadless({'x'});
    WindowPtr fits = openWindow(10, 5, 30, 10, 15, 7, 1, "x", 20);
    EXPECT_TRUE(fits);
    closeWindow(std::move(fits));
    EXPECT_EQ(exitStatusOf([] { openWindow(10, 5, 30, 10, 15, 7, 1, "x", 21); }), 1);
    EXPECT_EQ(screenRow(1, 1, 25), "Caption longer than width");
}

TEST(Window, StackedWindowsEachRestoreTheWholeScreen) {
    startHeadless({});
    fillScreen('.', 0x07);
    const ScreenImage before = screenCells;
    WindowPtr lower = openWindow(1, 1, 80, 25, 3, 0, 15, "Lower", 5);
    drawFrame(*lower);
    const ScreenImage withLower = screenCells;
    WindowPtr upper = openWindow(14, 8, 66, 13, 15, 7, 1, "", 0);
    drawFrame(*upper);
    EXPECT_EQ(screenRow(8, 14, 14), "┌");
    // Anything written anywhere while the upper window is open is undone.
    screenCells[0] = 'Z';
    closeWindow(std::move(upper));
    EXPECT_EQ(screenCells, withLower);
    EXPECT_EQ(activeTextWindow().right, 80);
    closeWindow(std::move(lower));
    EXPECT_EQ(screenCells, before);
}

// A cell's tag says what wrote its byte last: file text, drawing, a blank, or
// the row that scrolled into its place.
TEST(Console, FileTextTagFollowsWhatWroteTheCell) {
    startHeadless({});
    setTextWindow(1, 1, 10, 3);
    {
        const FileTextWriting asFileText;
        consoleWrite("ab");
    }
    consoleWrite("c");
    EXPECT_TRUE(cellIsFileText(1, 1));
    EXPECT_TRUE(cellIsFileText(2, 1));
    EXPECT_FALSE(cellIsFileText(3, 1));
    moveCursor(1, 3);
    {
        const FileTextWriting asFileText;
        consoleWrite("d\n");  // the window scrolls: row 3 moves up to row 2
    }
    EXPECT_TRUE(cellIsFileText(1, 2));
    EXPECT_FALSE(cellIsFileText(1, 3));
    moveCursor(2, 2);
    printStdout("x");  // the alert's way writes drawing too
    EXPECT_FALSE(cellIsFileText(2, 2));
    clearWindow();
    EXPECT_FALSE(cellIsFileText(1, 2));
}

TEST(Window, OpeningBlanksTheActiveWindowBeforeDrawing) {
    startHeadless({});
    fillScreen('.', 0x07);
    WindowPtr editor = openWindow(10, 5, 40, 15, 15, 1, 15, "", 0);
    drawFrame(*editor);
    screenCells[(5 * 80 + 0) * 2] = '.';  // row 6, column 1: outside the editor
    WindowPtr question = openWindow(20, 8, 30, 10, 15, 7, 1, "", 0);
    // The editor's area went blank in its own colours; outside it stays.
    EXPECT_EQ(screenRow(6, 10, 12), "   ");
    EXPECT_EQ(cellAttribute(10, 6), 0x1F);
    EXPECT_EQ(screenRow(6, 1, 1), ".");
    closeWindow(std::move(question));
    closeWindow(std::move(editor));
}

TEST(Alert, RestoresRowOneAndTheCallersWindow) {
    startHeadless({'k'});
    fillScreen('.', 0x4E);
    const ScreenImage before = screenCells;
    setTextWindow(10, 5, 40, 15);
    moveCursor(3, 4);
    auto& backend = HeadlessBackend::current();
    showAlert("File deletion error");
    EXPECT_EQ(imageRow(backend.presented, 1, 1, 21), "File deletion error..");
    EXPECT_EQ(imageAttribute(backend.presented, 1, 1), 0x4E) << "standard output keeps attributes";
    EXPECT_EQ(backend.events.front().kind, HeadlessBackend::EventKind::bell);
    EXPECT_EQ(screenCells, before);
    EXPECT_EQ(activeTextWindow().left, 10);
    EXPECT_EQ(cursorX(), 3);
    EXPECT_EQ(cursorY(), 4);
}

// The top row stays in the terminal after the end: the message, and not the
// picture it was written over.
TEST(Alert, FatalAlertEndsWithStatusOneAndLeavesOnlyItsMessage) {
    startHeadless({'k'});
    fillScreen('\xDF', 0x1E);
    EXPECT_EQ(exitStatusOf([] { fatalAlert("MEMORY ERROR"); }), 1);
    EXPECT_EQ(screenRow(1), "MEMORY ERROR" + std::string(68, ' '));
    std::string halfBlocks;
    for (int x = 0; x < 80; ++x) halfBlocks += "▀";
    EXPECT_EQ(screenRow(2), halfBlocks) << "only the message's row is blanked";
}

TEST(Window, FailedAllocationGivesNull) {
    startHeadless({});
    failNextAllocations(1);
    EXPECT_FALSE(openWindow(1, 1, 80, 25, 15, 1, 15, "", 0));
    EXPECT_TRUE(openWindow(1, 1, 80, 25, 15, 1, 15, "", 0));
}

TEST(Chooser, StartColumnsAndButtonCells) {
    struct Case {
        int left, right;
        std::string first, second;
        int firstColumn, secondColumn;
    };
    const Case cases[] = {
        {14, 66, "Delete", "Cancel", 12, 29},
        {21, 59, "Add User", "Edit User", 2, 21},
        {14, 66, "Edit Cv.cfg", "1st Time Install", 4, 26},
    };
    for (const auto& c : cases) {
        startHeadless({key::enter});
        WindowPtr w = openWindow(c.left, 8, c.right, 13, 15, 7, 1, "", 0);
        drawFrame(*w);
        EXPECT_EQ(chooseButton(*w, c.first, c.second, 1), 1);
        EXPECT_EQ(w->firstButtonColumn, c.firstColumn) << c.first;
        EXPECT_EQ(w->secondButtonColumn, c.secondColumn) << c.first;
        const int row = 8 + w->height - 2;
        const int x1 = c.left + c.firstColumn - 1;
        const int x2 = c.left + c.secondColumn - 1;
        EXPECT_EQ(screenRow(row, x1, x1 + static_cast<int>(c.first.size()) + 5),
                  "   " + c.first + "   ");
        // Two outer cells on each side blue, the marked inner part on black.
        EXPECT_EQ(cellAttribute(x1, row) >> 4, 1);
        EXPECT_EQ(cellAttribute(x1 + 2, row) >> 4, 0);
        EXPECT_EQ(cellAttribute(x1 + 3 + static_cast<int>(c.first.size()), row) >> 4, 0);
        EXPECT_EQ(cellAttribute(x1 + 4 + static_cast<int>(c.first.size()), row) >> 4, 1);
        EXPECT_EQ(cellAttribute(x2 + 2, row) >> 4, 1);
        // The gap keeps the window's interior.
        EXPECT_EQ(cellAttribute(x2 - 1, row) >> 4, 7);
        closeWindow(std::move(w));
    }
}

TEST(Chooser, KeysAndResults) {
    struct Case {
        std::vector<int> script;
        int result;
    };
    const Case cases[] = {
        {{key::enter}, 1},
        {{key::right, key::enter}, 2},
        {{key::right, key::left, key::enter}, 1},
        {{key::right, key::right, key::enter}, 2},
        {{key::escape, 'a', key::up, key::down, key::f(1), key::right, key::escape, key::enter}, 2},
    };
    for (const auto& c : cases) {
        startHeadless(c.script);
        WindowPtr w = openWindow(14, 8, 66, 13, 15, 7, 1, "", 0);
        drawFrame(*w);
        EXPECT_EQ(chooseButton(*w, "Delete", "Cancel", 1), c.result);
        EXPECT_EQ(w->choice, c.result);
        closeWindow(std::move(w));
    }
}

TEST(Chooser, IgnoredKeysLeaveThePictureUnchanged) {
    startHeadless({key::escape, 'q', key::up, key::f(3), key::enter});
    WindowPtr w = openWindow(14, 8, 66, 13, 15, 7, 1, "", 0);
    drawFrame(*w);
    auto& backend = HeadlessBackend::current();
    chooseButton(*w, "Delete", "Cancel", 1);
    std::vector<ScreenImage> shown;
    // Every picture presented while waiting for keys is the first one.
    ASSERT_GE(backend.events.size(), 2u);
    EXPECT_EQ(backend.presented, screenCells);
    closeWindow(std::move(w));
}
