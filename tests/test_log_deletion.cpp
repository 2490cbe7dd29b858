#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editors/editors.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// Runs the deletion until the script runs out, leaving what it shows.
void runUntilKeysRunOut() {
    if (!keysRanOut(deleteLogFile))
        ADD_FAILURE() << "the deletion returned before the keys ran out";
}

bool bellRang(const HeadlessBackend& backend) {
    for (const auto& event : backend.events)
        if (event.kind == HeadlessBackend::EventKind::bell) return true;
    return false;
}

}  // namespace

TEST(LogDeletion, QuestionShowsTheSizeAndDeleteRemovesTheFile) {
    struct Case {
        std::string bytes;
        std::string question;
    };
    const Case cases[] = {
        {"", "Are you sure - cv.log is 0 bytes long"},
        {fixture("log_short.log"), "Are you sure - cv.log is 50 bytes long"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("cv.log", c.bytes);
        startHeadless({});
        runUntilKeysRunOut();
        EXPECT_EQ(screenRow(8, 14, 14), "┌");
        EXPECT_EQ(screenRow(8, 32, 48), "| Delete Cv.log |");
        // The text begins at column 17, so its last column is 16 plus its length: the 37
        // characters for the empty file end at column 53, the 38 for 50 bytes at column 54.
        EXPECT_EQ(screenRow(9, 17, 16 + static_cast<int>(c.question.size())), c.question);
        EXPECT_EQ(cellAttribute(17, 9), 0x7F);
        EXPECT_EQ(screenRow(12, 25, 36), "   Delete   ");
        EXPECT_EQ(screenRow(12, 42, 53), "   Cancel   ");
        // The high four bits are the background: the marked button stands on black.
        EXPECT_EQ(cellAttribute(28, 12) >> 4, 0) << "Delete is marked";

        startHeadless(keys({key::enter}));
        const ScreenImage before = screenCells;
        deleteLogFile();
        EXPECT_FALSE(dir.exists("cv.log"));
        EXPECT_EQ(screenCells, before);

        // Gone now: only the alert.
        HeadlessBackend& backend = startHeadless({});
        runUntilKeysRunOut();
        EXPECT_EQ(screenRow(1, 1, 35), "File not found in current directory");
        EXPECT_TRUE(bellRang(backend));
        // This is the cell that held the window's corner in the first run above.
        EXPECT_EQ(screenRow(8, 14, 14), " ") << "no window";
    }
}

TEST(LogDeletion, CancelKeepsTheFile) {
    ScratchDir dir;
    dir.write("cv.log", fixture("log_short.log"));
    // Right moves the mark from Delete to Cancel, and Enter then takes Cancel.
    startHeadless(keys({key::right, key::enter}));
    const ScreenImage before = screenCells;
    deleteLogFile();
    EXPECT_EQ(dir.read("cv.log"), fixture("log_short.log"));
    EXPECT_EQ(screenCells, before);
}

TEST(LogDeletion, NoLogFileOnlyAlerts) {
    struct Case {
        const char* what;
        void (*make)(const ScratchDir&);
    };
    const Case cases[] = {
        {"missing", [](const ScratchDir&) {}},
        {"a directory", [](const ScratchDir& d) { fs::create_directory(d.path() / "cv.log"); }},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        c.make(dir);
        // The one key answers the alert, so this run returns; the run with no keys below stops at
        // the alert and leaves it readable.
        startHeadless(keys({'x'}));
        const ScreenImage before = screenCells;
        deleteLogFile();
        EXPECT_EQ(screenCells, before) << c.what << ": the top row comes back after the key";
        startHeadless({});
        runUntilKeysRunOut();
        EXPECT_EQ(screenRow(1, 1, 35), "File not found in current directory") << c.what;
    }
    ScratchDir dir;
    fs::create_directory(dir.path() / "cv.log");
    startHeadless(keys({'x'}));
    deleteLogFile();
    EXPECT_TRUE(fs::is_directory(dir.path() / "cv.log"));
}

TEST(LogDeletion, RefusedDeletionAlertsOverTheWindowAndKeepsTheFile) {
    struct Case {
        const char* what;
        fs::path readOnly;  // relative to the scratch directory
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"a read-only log", "cv.log", false},
        {"an unwritable directory", ".", true},
    };
    for (const Case& c : cases) {
        const std::string ignored = directoryWriteBitsIgnored();
        if (c.needsNonRoot && !ignored.empty()) {
            std::printf("skipped %s: %s\n", c.what, ignored.c_str());
            continue;
        }
        ScratchDir dir;
        dir.write("cv.log", fixture("log_short.log"));
        fs::permissions(dir.path() / c.readOnly,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        startHeadless(keys({key::enter}));
        runUntilKeysRunOut();
        EXPECT_EQ(screenRow(1, 1, 19), "File deletion error") << c.what;
        EXPECT_EQ(screenRow(9, 17, 54), "Are you sure - cv.log is 50 bytes long") << c.what;

        startHeadless(keys({key::enter, 'x'}));
        const ScreenImage before = screenCells;
        deleteLogFile();
        EXPECT_EQ(screenCells, before) << c.what;
        fs::permissions(dir.path() / c.readOnly, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(dir.read("cv.log"), fixture("log_short.log")) << c.what;
    }
}

TEST(LogDeletion, MissingWindowDeletesNothing) {
    ScratchDir dir;
    dir.write("cv.log", "x");
    startHeadless(keys({key::enter}));
    // The waiting Enter would confirm Delete if the question were asked without its window, so the
    // file's survival shows that no answer was taken.
    failNextAllocations(1);
    deleteLogFile();
    EXPECT_TRUE(dir.exists("cv.log"));
}
