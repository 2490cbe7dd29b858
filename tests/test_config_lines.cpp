#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/user_record.h"
#include "tests/config_test_support.h"
#include "tests/test_support.h"

namespace {

// Copies the text of the pieces into strings, so the result can be compared by value and does not
// depend on the pieces outliving the loop.
std::vector<std::string> piecesOf(std::string_view bytes) {
    std::vector<std::string> out;
    for (const auto& piece : splitIntoPieces(bytes)) out.emplace_back(piece.view());
    return out;
}

}  // namespace

// A piece holds up to 149 characters, its newline included. So 148 letters and a newline make one
// full piece, 149 letters push the newline into a piece of its own, and 200 letters become 149 and
// then 51 with the newline. Carriage returns do not count, as they are dropped before a piece
// fills up.
TEST(ConfigPieces, LinesBecomePiecesOfAtMost149Characters) {
    const std::string s148(148, 'a'), s149(149, 'b'), s200(200, 'c');
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"CR LF dropped to one newline", "one\r\ntwo\r\n", {"one\n", "two\n"}},
        {"last line without newline kept", "one\r\ntwo", {"one\n", "two"}},
        {"empty file", "", {}},
        {"148 characters and newline fit one piece", s148 + "\n", {s148 + "\n"}},
        {"149 characters leave the newline alone", s149 + "\n", {s149, "\n"}},
        {"200 characters split 149 + 51",
         s200 + "\r\n",
         {std::string(149, 'c'), std::string(51, 'c') + "\n"}},
        {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one\n", "tw"}},
        {"lone carriage returns dropped", "a\rb\n", {"ab\n"}},
        {"blank lines kept", "\r\n\r\nx\r\n", {"\n", "\n", "x\n"}},
    };
    for (const auto& c : cases) EXPECT_EQ(piecesOf(c.bytes), c.pieces) << c.name;
}

// lineCount is the number of pieces plus one: two lines give 3, and the entry at index 2 is empty.
// That extra entry gives a new user block a position after the last line.
TEST(ConfigLoad, TableHasOneEmptyExtraEntry) {
    LoadedConfig config("a\r\nb\r\n");
    ASSERT_EQ(config.loaded, 1);
    EXPECT_EQ(configLines.lineCount, 3);
    EXPECT_EQ(configLines.lines[1].view(), "b\n");
    EXPECT_TRUE(configLines.lines[2].empty());
}

// The older backup.cfg is there to show that a save overwrites it with the file as loaded. The
// missing new.cfg shows that the file the save writes first does not stay behind under that name.
TEST(ConfigSave, UnchangedSampleRoundTripsByteForByteWithBackup) {
    const std::string sample = fixture("sample");
    LoadedConfig config(sample);
    config.dir.write("backup.cfg", "an older generation");
    ASSERT_EQ(config.loaded, 1);
    EXPECT_EQ(saveAndCatch(), 0);
    EXPECT_EQ(config.dir.read("cv.cfg"), sample);
    EXPECT_EQ(config.dir.read("backup.cfg"), sample);
    EXPECT_FALSE(config.dir.exists("new.cfg"));
}

TEST(ConfigSave, WhatTheSaveDrops) {
    struct Case {
        std::string name;
        std::string input;
        std::string saved;
    };
    const Case cases[] = {
        {"deleted entries dropped", "a\r\n*DELETED*\r\n% was *DELETED here\r\nb\r\n", "a\r\nb\r\n"},
        {"text after Ctrl-Z lost",
         "a\r\nb\x1A"
         "c\r\n",
         "a\r\nb"},
        {"LF-only file saved with CR LF", "a\nb\n", "a\r\nb\r\n"},
        {"empty file stays empty", "", ""},
        {"long line written back whole", std::string(200, 'x') + "\r\n",
         std::string(200, 'x') + "\r\n"},
        // The test is on the whole line, not on each of its entries.
        {"a mark across two entries of a line",
         "a\r\n" + std::string(145, 'x') + "*DELETEDyy\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        LoadedConfig config(c.input);
        ASSERT_EQ(config.loaded, 1) << c.name;
        EXPECT_EQ(saveAndCatch(), 0) << c.name;
        EXPECT_EQ(config.dir.read("cv.cfg"), c.saved) << c.name;
        EXPECT_EQ(config.dir.read("backup.cfg"), c.input) << c.name;
    }
}

// A line that holds "*DELETED" in any of its pieces is dropped whole; no
// other line is joined, split or shortened. A pending user keeps them all.
TEST(ConfigSave, DeletedLongLinesGoWhole) {
    const std::string input = fixture("deleted_long_lines.cfg");
    {
        // The inner scope ends this scratch directory before the second load makes its own. The
        // same input is then saved with a user pending, where the marked lines have to survive.
        LoadedConfig config(input);
        EXPECT_EQ(saveAndCatch(), 0);
        EXPECT_EQ(config.dir.read("cv.cfg"),
                  "Swap        Yes\r\nLogfile     cv.log\r\n"
                  "Tail        kept\r\nLast\r\n");
    }
    LoadedConfig config(input);
    UserRecord user;
    setUserDefaults(user);
    currentUser = user;
    newUserPending = 1;
    // Index 0 puts the block in front of the first line, so the expected file is simply the block
    // followed by the untouched input.
    newUserIndex = 0;
    EXPECT_EQ(saveAndCatch(), 0);
    EXPECT_EQ(config.dir.read("cv.cfg"), crlf(formatUserBlock(user)) + input);
}

TEST(ConfigSave, PendingUserBlockIsInsertedAndKeepsDeletedLines) {
    const std::string input = "l0\r\nl1\r\n*DELETED*\r\nl3\r\n";
    UserRecord user;
    setUserDefaults(user);
    user.userNumber = 4;
    user.name = "Ann\n";
    const std::string block = crlf(formatUserBlock(user));
    struct Case {
        int index;
        std::string saved;
        std::string input;
    };
    const Case cases[] = {
        {2, "l0\r\nl1\r\n" + block + "*DELETED*\r\nl3\r\n", input},
        {0, block + input, input},
        {-2, block + input, input},
        {4, input + block, input},   // last entry: after every line
        {40, input + block, input},  // a block cut off at the end: never past the table
        // The block starts a line of its own, never glued onto the last one.
        {2, "l0\r\nl1\r\n" + block, "l0\r\nl1"},
    };
    for (const auto& c : cases) {
        LoadedConfig config(c.input);
        currentUser = user;
        newUserPending = 1;
        newUserIndex = static_cast<std::int16_t>(c.index);
        EXPECT_EQ(saveAndCatch(), 0);
        EXPECT_EQ(config.dir.read("cv.cfg"), c.saved) << "index " << c.index;
    }
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 12);
}

TEST(ConfigSave, FailureLeavesEveryFileAsItWasAndEndsTheRun) {
    LoadedConfig config("a\r\n");
    config.dir.write("backup.cfg", "old backup");
    std::filesystem::create_directory("new.cfg");
    auto& backend = HeadlessBackend::current();
    backend.addKeys({'x'});
    EXPECT_EQ(saveAndCatch(), 1);
    EXPECT_EQ(config.dir.read("cv.cfg"), "a\r\n");
    EXPECT_EQ(config.dir.read("backup.cfg"), "old backup");
    EXPECT_TRUE(std::filesystem::is_directory("new.cfg"));
    EXPECT_NE(screenRow(1).find("Not saved, cv.cfg kept"), std::string::npos) << screenRow(1);
}

// A missing cv.cfg is not fatal: loadConfig returns 0 after one key instead of ending the run, the
// table stays empty, and no empty cv.cfg is created.
TEST(ConfigLoad, MissingFileShowsItsMessageAndTouchesNothing) {
    ScratchDir dir;
    startHeadless({'x'});
    EXPECT_EQ(loadConfig(), 0);
    EXPECT_EQ(screenRow(1, 1, 28), "No cv.cfg found..Press a key");
    EXPECT_EQ(configLines.lineCount, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The store only reports: whatever its load or save came to, it draws
// nothing, sounds nothing and reads no key (the script is empty), and the
// program says it.
TEST(StoreOutcome, LoadAndSaveReportWithoutTouchingTheScreen) {
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;
        std::function<StoreOutcome()> run;
        std::string message;  // its start; empty when it went through
        bool fatal;
    };
    // These call readConfig and writeConfig directly, while loadConfig and saveConfig also show
    // the message and wait for a key. A load that fails is returned as it is, so writeConfig runs
    // only on a table that was filled.
    const auto load = [] { return readConfig(); };
    const auto loadAndSave = [] {
        const StoreOutcome loaded = readConfig();
        return loaded.succeeded() ? writeConfig({}) : loaded;
    };
    const Case cases[] = {
        {"no cv.cfg", [](const ScratchDir&) {}, load, "No cv.cfg found", false},
        {"a directory", [](const ScratchDir&) { fs::create_directory("cv.cfg"); }, load,
         "cv.cfg is not a regular file", true},
        {"a file loaded and saved", [](const ScratchDir& d) { d.write("cv.cfg", "a\r\n"); },
         loadAndSave, "", false},
        {"new.cfg in the way of the save",
         [](const ScratchDir& d) {
             d.write("cv.cfg", "a\r\n");
             fs::create_directory("new.cfg");
         },
         loadAndSave, notSaved, true},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.make(dir);
        // With no keys scripted, an attempt to read one would throw and fail the test. The screen
        // is copied after the start, so drawing by the store itself shows up as a difference.
        auto& backend = startHeadless({});
        const ScreenImage before = screenCells;
        const StoreOutcome outcome = c.run();
        // Only the start is compared, as the cause may follow. For the case that succeeds this
        // compares two empty strings, and the check of succeeded() below does the real work.
        EXPECT_EQ(outcome.message.substr(0, c.message.size()), c.message) << c.name;
        EXPECT_EQ(outcome.succeeded(), c.message.empty()) << c.name;
        EXPECT_EQ(outcome.fatal, c.fatal) << c.name;
        EXPECT_TRUE(screenCells == before) << c.name;
        EXPECT_TRUE(backend.events.empty()) << c.name;
    }
}

// The two ways to reach the limit of 32766 pieces: as many blank lines, or as many full ones. A
// full line has 148 letters plus CR and LF, 150 bytes, and 32766 times 150 is 4914900, which is
// maxConfigBytes. Both give a lineCount of 32767, the largest signed 16-bit value.
TEST(ConfigLoad, LargestCountableFilesAreAccepted) {
    std::string widest;
    widest.reserve(maxConfigBytes);
    for (int i = 0; i < maxLinePieces; ++i) widest += std::string(148, 'x') + "\r\n";
    ASSERT_EQ(static_cast<long>(widest.size()), maxConfigBytes);
    for (const std::string& bytes : {std::string(32766, '\n'), widest}) {
        LoadedConfig config(bytes);
        EXPECT_EQ(config.loaded, 1);
        EXPECT_EQ(configLines.lineCount, 32767);
    }
}

// A new backup replaces backup.cfg only once it is whole.
TEST(ConfigSave, BackupCfgIsReplacedOnlyByACompleteNewOne) {
    struct Case {
        std::string name;
        std::function<void()> make;
        bool saved;
    };
    const Case cases[] = {
        {"backup.tmp left by a run that was killed", [] { std::ofstream("backup.tmp") << "stale"; },
         true},
        // Neither the hard link nor the copy can be made.
        {"backup.tmp a directory",
         [] {
             fs::create_directory("backup.tmp");
             std::ofstream("backup.tmp/x") << "x";
         },
         false},
    };
    for (const auto& c : cases) {
        LoadedConfig config("a\r\n", {'k'});
        config.dir.write("backup.cfg", "an older generation");
        c.make();
        configLines.lines[0] = "b\n";
        EXPECT_EQ(saveAndCatch(), c.saved ? 0 : 1) << c.name;
        EXPECT_EQ(config.dir.read("cv.cfg"), c.saved ? "b\r\n" : "a\r\n") << c.name;
        EXPECT_EQ(config.dir.read("backup.cfg"), c.saved ? "a\r\n" : "an older generation")
            << c.name;
        // Where the backup cannot be made, the new file, already whole,
        // stays as new.cfg.
        EXPECT_EQ(config.dir.exists("new.cfg"), !c.saved) << c.name;
        if (c.saved)
            EXPECT_FALSE(config.dir.exists("backup.tmp")) << c.name;
        else
            EXPECT_EQ(screenRow(1), topRowOf(notSaved + "backup.tmp is a directory; your edits are "
                                                        "in new.cfg"))
                << c.name;
    }
}
