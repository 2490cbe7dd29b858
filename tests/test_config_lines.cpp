#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "config/config_lines.h"
#include "editors/user_record.h"
#include "tests/test_support.h"

namespace {

std::vector<std::string> piecesOf(std::string_view bytes) {
    std::vector<std::string> out;
    for (const auto& piece : splitIntoPieces(bytes)) out.emplace_back(piece.view());
    return out;
}

struct LoadedConfig {
    explicit LoadedConfig(std::string_view bytes, std::vector<int> script = {}) {
        dir.write("cv.cfg", bytes);
        startHeadless(std::move(script));
        loaded = loadConfig();
    }
    ScratchDir dir;
    int loaded = 0;
};

// Runs the save and reports the exit status it ended the run with, if any.
int saveAndCatch() {
    try {
        saveConfig();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return 0;
}

}  // namespace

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

TEST(ConfigLoad, TableHasOneEmptyExtraEntry) {
    LoadedConfig config("a\r\nb\r\n");
    ASSERT_EQ(config.loaded, 1);
    EXPECT_EQ(configLines.lineCount, 3);
    EXPECT_EQ(configLines.lines[1].view(), "b\n");
    EXPECT_TRUE(configLines.lines[2].empty());
}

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
    };
    const Case cases[] = {
        {2, "l0\r\nl1\r\n" + block + "*DELETED*\r\nl3\r\n"},
        {0, block + input},
        {-2, block + input},
        {4, input + block},   // last entry: after every line
        {40, input + block},  // a block cut off at the end: never past the table
    };
    for (const auto& c : cases) {
        LoadedConfig config(input);
        currentUser = user;
        newUserPending = 1;
        newUserIndex = static_cast<std::int16_t>(c.index);
        EXPECT_EQ(saveAndCatch(), 0);
        EXPECT_EQ(config.dir.read("cv.cfg"), c.saved) << "index " << c.index;
    }
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 12);
}

TEST(ConfigSave, KeepsThePermissionBitsOfTheLoadedFile) {
    LoadedConfig config("User        1\r\nAreaFixPwd  SECRET\r\n");
    chmod("cv.cfg", 0600);
    EXPECT_EQ(saveAndCatch(), 0);
    struct stat st {};
    ASSERT_EQ(stat("cv.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ConfigSave, FailureLeavesEveryFileAsItWasAndEndsTheRun) {
    LoadedConfig config("a\r\n");
    config.dir.write("backup.cfg", "old backup");
    std::filesystem::create_directory("new.cfg");
    auto& backend = *static_cast<HeadlessBackend*>(activeBackend());
    backend.addKeys({'x'});
    EXPECT_EQ(saveAndCatch(), 1);
    EXPECT_EQ(config.dir.read("cv.cfg"), "a\r\n");
    EXPECT_EQ(config.dir.read("backup.cfg"), "old backup");
    EXPECT_TRUE(std::filesystem::is_directory("new.cfg"));
    EXPECT_NE(screenRow(1).find("Not saved, cv.cfg kept"), std::string::npos) << screenRow(1);
}

TEST(ConfigSave, UnwritableDirectoryIsReportedNotLost) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    LoadedConfig config("a\r\n");
    auto& backend = *static_cast<HeadlessBackend*>(activeBackend());
    backend.addKeys({'x'});
    chmod(".", 0555);
    EXPECT_EQ(saveAndCatch(), 1);
    chmod(".", 0755);
    EXPECT_EQ(config.dir.read("cv.cfg"), "a\r\n");
    EXPECT_FALSE(config.dir.exists("new.cfg"));
    EXPECT_FALSE(config.dir.exists("backup.cfg"));
}

TEST(ConfigLoad, MissingFileShowsItsMessageAndTouchesNothing) {
    ScratchDir dir;
    startHeadless({'x'});
    EXPECT_EQ(loadConfig(), 0);
    EXPECT_EQ(screenRow(1, 1, 28), "No cv.cfg found..Press a key");
    EXPECT_EQ(configLines.lineCount, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ConfigLoad, RefusedFilesSayWhyAndEndTheRun) {
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;
        std::string message;
    };
    const Case cases[] = {
        {"a directory", [](const ScratchDir&) { std::filesystem::create_directory("cv.cfg"); },
         "cv.cfg cannot be read"},
        {"NUL bytes", [](const ScratchDir& d) { d.write("cv.cfg", std::string("a\0b\r\n", 5)); },
         "cv.cfg is not a text file"},
        {"more pieces than a 16-bit count holds",
         [](const ScratchDir& d) { d.write("cv.cfg", std::string(32767, '\n')); },
         "cv.cfg has too many lines"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.make(dir);
        startHeadless({'x'});
        int status = 0;
        try {
            loadConfig();
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(screenRow(1).substr(0, c.message.size()), c.message) << c.name;
        EXPECT_FALSE(dir.exists("new.cfg")) << c.name;
        EXPECT_FALSE(dir.exists("backup.cfg")) << c.name;
    }
}

TEST(ConfigLoad, LargestCountableFileIsAccepted) {
    LoadedConfig config(std::string(32766, '\n'));
    EXPECT_EQ(config.loaded, 1);
    EXPECT_EQ(configLines.lineCount, 32767);
}

TEST(ConfigSave, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    ScratchDir dir;
    std::filesystem::create_directory("real");
    dir.write("real/corvane.cfg", "Mood a\r\n");
    std::filesystem::create_symlink("real/corvane.cfg", "cv.cfg");
    startHeadless({});
    ASSERT_EQ(loadConfig(), 1);
    configLines.lines[0] = "Mood b\n";
    EXPECT_EQ(saveAndCatch(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink("cv.cfg"));
    EXPECT_EQ(dir.read("real/corvane.cfg"), "Mood b\r\n");
    EXPECT_EQ(dir.read("backup.cfg"), "Mood a\r\n");
    EXPECT_FALSE(dir.exists("new.cfg"));
}
