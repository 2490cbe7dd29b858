// Hostile configurations run through the whole program: each one either gets
// a clear message or is worked on correctly, and cv.cfg is never lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "config/config_lines.h"
#include "editors/user_record.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Remembers what the user saw: the top row of every alert (a bell, then a
// key read) and the whole screen at every key.
class Watcher : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    void bell() override {
        HeadlessBackend::bell();
        rang_ = true;
    }
    KeyInput nextKey() override {
        if (rang_) alerts.push_back(imageRow(presented, 1, 1, screenColumns));
        rang_ = false;
        seen.push_back(presented);
        return HeadlessBackend::nextKey();
    }
    std::vector<std::string> alerts;
    std::vector<ScreenImage> seen;

  private:
    bool rang_ = false;
};

struct WatchedRun {
    RunResult result;
    std::vector<std::string> alerts;
    std::vector<ScreenImage> seen;
    std::size_t keysLeft = 0;

    bool saw(const std::string& text) const {
        for (const auto& image : seen)
            for (int y = 1; y <= screenRows; ++y)
                if (imageRow(image, y, 1, screenColumns).find(text) != std::string::npos)
                    return true;
        return false;
    }
};

WatchedRun runWatched(std::vector<int> script) {
    Watcher& watcher = startOn(std::make_unique<Watcher>(std::move(script)));
    WatchedRun run;
    run.result = runScripted();
    run.alerts = watcher.alerts;
    run.seen = watcher.seen;
    run.keysLeft = watcher.keysLeft();
    return run;
}

// Each alert seen starts with the message expected at its place.
void expectAlerts(const WatchedRun& run, const std::vector<std::string>& messages,
                  const std::string& what) {
    ASSERT_EQ(run.alerts.size(), messages.size()) << what;
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(run.alerts[i].substr(0, messages[i].size()), messages[i]) << what;
}

constexpr int splashKey = 'x';
const std::vector<int> editRoad = {splashKey, key::enter};
const std::vector<int> installRoad = keys({splashKey, key::right, key::enter});

const std::string noMoods = "No block of Mood lines in cv.cfg";
const std::string noOrigins = "No block of Origin lines in cv.cfg";
const std::string noShiftKeys = "No ShiftF1 line in cv.cfg";
const std::string noUsers = "There are no users to edit";
const std::string noLog = "File not found in current directory";
const std::string notSaved = "Not saved, cv.cfg kept: ";

// Every editor opened and left as it asks to be left. With no user block
// Edit User only alerts; with one, block 1 is chosen and left at once. A
// cv.log is deleted, a missing one alerts.
std::vector<int> visitEveryEditor(bool hasUsers, bool hasLog) {
    return concat({keys({key::f(1), key::escape, key::f(2), key::escape, key::f(3), key::escape}),
                   keys({key::f(4), key::right, key::enter}),
                   hasUsers ? keys({"1", key::escape}) : keys({key::escape}), keys({key::f(5)}),
                   hasLog ? keys({key::enter}) : keys({key::escape}),
                   keys({key::f(6), key::escape, key::f(7), key::escape})});
}
const std::vector<int> addUser = keys({key::f(4), key::enter, key::escape});
const std::vector<int> leaveMenu = {key::escape};

// The block Add User makes when left at once.
std::string defaultBlock(int number) {
    UserRecord user;
    setUserDefaults(user);
    user.userNumber = static_cast<std::int16_t>(number);
    return crlf(formatUserBlock(user));
}

// What the text-mode load and save make of any bytes: nothing from a Ctrl-Z
// on, carriage returns dropped, every newline written as CR LF.
std::string textModeRoundTrip(const std::string& bytes) {
    std::string out;
    for (char c : bytes.substr(0, bytes.find('\x1A')))
        if (c != '\r') out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string randomBytes(std::size_t count, bool withNul) {
    std::mt19937 random(20240601u);
    std::string bytes;
    while (bytes.size() < count) {
        const char c = static_cast<char>(random() & 0xFF);
        if (c == '\x1A' || (c == '\0' && !withNul)) continue;
        bytes += c;
    }
    if (withNul) bytes[10] = '\0';
    return bytes;
}

}  // namespace

TEST(HostileConfigLoad, RefusedFilesSayWhyEndWithStatus1AndTouchNothing) {
    std::string manyLines;
    for (int i = 0; i < 40000; ++i) manyLines += "Line " + std::to_string(i) + "\r\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"random bytes with NULs", randomBytes(4096, true), "cv.cfg is not a text file"},
        {"40,000 lines", manyLines, "cv.cfg has too many lines"},
    };
    for (const auto& c : cases)
        for (const auto& road : {editRoad, installRoad}) {
            const std::string what = c.name + (road == editRoad ? ", edit" : ", install");
            ScratchDir dir;
            dir.write("cv.cfg", c.bytes);
            const WatchedRun run = runWatched(concat({road, {'k'}}));
            EXPECT_FALSE(run.result.keysRanOut) << what;
            EXPECT_EQ(run.keysLeft, 0u) << what;
            EXPECT_EQ(run.result.status, 1) << what;
            EXPECT_EQ(run.result.view, ExitView::keepTopRow) << what;
            EXPECT_EQ(screenRow(1).substr(0, c.message.size()), c.message) << what;
            EXPECT_NE(screenRow(1).find("..Press a key"), std::string::npos) << what;
            EXPECT_TRUE(dir.read("cv.cfg") == c.bytes) << what;
            EXPECT_FALSE(dir.exists("new.cfg")) << what;
            EXPECT_FALSE(dir.exists("backup.cfg")) << what;
        }
}

TEST(HostileConfigLoad, RandomBytesWithoutNulLoadAndRoundTrip) {
    const std::string bytes = randomBytes(4096, false);
    const std::string saved = textModeRoundTrip(bytes);
    ScratchDir dir;
    dir.write("cv.cfg", bytes);
    const WatchedRun first =
        runWatched(concat({editRoad, visitEveryEditor(false, false), leaveMenu}));
    EXPECT_EQ(first.result.status, 0);
    EXPECT_EQ(first.keysLeft, 0u);
    expectAlerts(first, {noMoods, noOrigins, noShiftKeys, noUsers, noLog}, "random bytes");
    EXPECT_TRUE(dir.read("cv.cfg") == saved);
    EXPECT_TRUE(dir.read("backup.cfg") == bytes);
    // Once in text form the file stays byte for byte.
    const WatchedRun second = runWatched(concat({editRoad, leaveMenu}));
    EXPECT_EQ(second.result.status, 0);
    EXPECT_TRUE(dir.read("cv.cfg") == saved);
    EXPECT_TRUE(dir.read("backup.cfg") == saved);
}

TEST(HostileConfigEditors, NoKeywordLinesSurviveEveryEditorUnchanged) {
    const std::string original = fixture("hostile_no_keywords.cfg");
    struct Case {
        std::string name;
        bool withLog;
        bool adding;
        std::vector<std::string> alerts;
        std::string saved;
    };
    const Case cases[] = {
        {"no cv.log, no user added",
         false,
         false,
         {noMoods, noOrigins, noShiftKeys, noUsers, noLog},
         original},
        {"cv.log deleted, a user added",
         true,
         true,
         {noMoods, noOrigins, noShiftKeys, noUsers},
         original + defaultBlock(1)},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", original);
        if (c.withLog) dir.write("cv.log", "a log line\r\n");
        const WatchedRun run =
            runWatched(concat({editRoad, visitEveryEditor(false, c.withLog),
                               c.adding ? addUser : std::vector<int>{}, leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.keysLeft, 0u) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        expectAlerts(run, c.alerts, c.name);
        EXPECT_TRUE(run.saw("Echo Description editor -- VNS")) << c.name;
        EXPECT_TRUE(run.saw("VNS: Color Editor")) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), c.saved) << c.name;
        EXPECT_EQ(dir.read("backup.cfg"), original) << c.name;
        EXPECT_FALSE(dir.exists("new.cfg")) << c.name;
        EXPECT_FALSE(dir.exists("cv.log")) << c.name;
    }
}

TEST(HostileConfigEditors, OddlyShapedFilesThroughEveryEditor) {
    const std::string longLines = fixture("hostile_long_lines.cfg");
    const std::string noNewline = fixture("hostile_no_newline_at_end.cfg");
    const std::string ctrlZ = fixture("hostile_ctrl_z.cfg");
    struct Case {
        std::string name;
        std::string bytes;
        bool hasUsers;
        bool adding;
        std::vector<std::string> alerts;
        std::string saved;
    };
    const Case cases[] = {
        {"empty file",
         "",
         false,
         true,
         {noMoods, noOrigins, noShiftKeys, noUsers, noLog},
         defaultBlock(1)},
        // The mood editor always puts its own text in the first slot; every
        // other line, the long comment that Edit User only showed included,
        // stays whole and in its place, and keywords past an entry's 149
        // characters start nothing.
        {"200-character lines",
         longLines,
         true,
         false,
         {noLog},
         replaced(longLines, "Mood Happy", "Mood I Love VNS 1.01")},
        // The new block starts a line of its own.
        {"last line without newline",
         noNewline,
         false,
         true,
         {noMoods, noOrigins, noShiftKeys, noUsers, noLog},
         noNewline + "\r\n" + defaultBlock(1)},
        // Nothing after the Ctrl-Z is read: no Mood block, no user, no NUL.
        {"Ctrl-Z in the middle",
         ctrlZ,
         false,
         false,
         {noMoods, noOrigins, noShiftKeys, noUsers, noLog},
         "Swap        Yes\r\nMood a"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", c.bytes);
        const WatchedRun run =
            runWatched(concat({editRoad, visitEveryEditor(c.hasUsers, false),
                               c.adding ? addUser : std::vector<int>{}, leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.keysLeft, 0u) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        expectAlerts(run, c.alerts, c.name);
        EXPECT_EQ(dir.read("cv.cfg"), c.saved) << c.name;
        EXPECT_EQ(dir.read("backup.cfg"), c.bytes) << c.name;
    }
}

// A line longer than one entry that is retyped or deleted goes whole: no
// piece of the old line is left standing as a line of its own.
TEST(HostileConfigEditors, LongLinesRetypedOrDeletedGoWhole) {
    const std::string longLines = fixture("hostile_long_lines.cfg");
    auto lineWith = [&](const std::string& start) {
        const std::size_t at = longLines.find(start);
        return longLines.substr(at, longLines.find("\r\n", at) + 2 - at);
    };
    auto padded = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    struct Case {
        std::string name;
        std::vector<int> script;
        std::string saved;
    };
    const Case cases[] = {
        {"shift key retyped",
         concat({keys({key::f(3), key::enter}), repeated(key::backspace, 250),
                 keys({"ShiftF1  New", key::enter, key::escape})}),
         replaced(longLines, lineWith("ShiftF1  A macro"), "ShiftF1  New\r\n")},
        {"origin retyped",
         concat({keys({key::f(2), key::down, key::enter}), repeated(key::backspace, 250),
                 keys({"Far away", key::enter, key::escape})}),
         replaced(longLines, lineWith("Origin An origin"), "Origin Far away\r\n")},
        {"colour scheme chosen", keys({key::f(6), key::enter, key::escape}),
         replaced(replaced(longLines, "%Colors 7 15", " Colors 7 15"),
                  "Colors 1 2 3 4 5 6 7 8 9 10 Active", "%Colors 1 2 3 4 5 6 7 8 9 10 Active")},
        {"echo description deleted", keys({key::f(7), key::del, key::enter, key::escape}),
         replaced(longLines, lineWith("Desc LONG"), "")},
        // The last word is the group, the words between are the description:
        // a group longer than its field is written back whole.
        {"echo description retyped",
         keys({key::f(7), key::enter, key::enter, "X", key::enter, key::enter, key::escape}),
         replaced(longLines, lineWith("Desc LONG"),
                  "Desc " + padded("LONG.ECHO", 20) + std::string(11, ' ') +
                      padded("A.long.description GroupX", 30) + " " + std::string(160, '.') +
                      "\r\n")},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", longLines);
        const WatchedRun run = runWatched(concat({editRoad, c.script, leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.keysLeft, 0u) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), c.saved) << c.name;
    }
}

TEST(HostileConfigEditors, UserBlockCutOffAtTheEndIsEditedAndAddedAfter) {
    const std::string original = fixture("hostile_cut_block.cfg");
    ScratchDir dir;
    dir.write("cv.cfg", original);
    const WatchedRun run =
        runWatched(concat({editRoad,
                           keys({key::f(4), key::right, key::enter, "1", key::enter, key::backspace,
                                 key::backspace, key::backspace, "Bea", key::enter, key::escape}),
                           addUser, leaveMenu}));
    EXPECT_FALSE(run.result.keysRanOut);
    EXPECT_EQ(run.keysLeft, 0u);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_TRUE(run.alerts.empty());
    EXPECT_TRUE(run.saw("There are 1 Users,"));
    EXPECT_EQ(dir.read("cv.cfg"),
              crlf("% A user block cut off by the end of the file.\nSwap        Yes\n"
                   "User        1\nName        Bea\nAddress     2:2/2.1\n") +
                  defaultBlock(2));
    EXPECT_EQ(dir.read("backup.cfg"), original);
}

// The wizard comments out the first user block and the two lines before it,
// as many as there are, and puts the new block in their place.
TEST(HostileConfigEditors, WizardFindsTheFirstBlockWhereverItStands) {
    const std::string answered = crlf(
        "User        1\nName        \nAddress     \nRoute-To    \nAreaFixPwd  \nPktPwd      \n"
        "Highbit      \nComment     Default\nArealist    cv.lst\nPackType    \nReplyAddr   \n\n");
    struct Case {
        std::string name;
        int commentedFrom, commentedLines;  // in lines of the file
    };
    const Case cases[] = {
        {"hostile_user_first.cfg", 0, 11},
        // A long comment with "User " past its first 149 characters is no
        // block; a 200-character line in the block is one of its lines.
        {"hostile_long_lines.cfg", 11, 13},
    };
    for (const auto& c : cases) {
        const std::string original = fixture(c.name);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < original.size();) {
            const std::size_t end = original.find("\r\n", at) + 2;
            lines.push_back(original.substr(at, end - at));
            at = end;
        }
        std::string expected;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            if (i == c.commentedFrom) expected += answered;
            const bool commented = i >= c.commentedFrom && i < c.commentedFrom + c.commentedLines;
            expected += (commented ? "% " : "") + lines[static_cast<std::size_t>(i)];
        }
        ScratchDir dir;
        dir.write("cv.cfg", original);
        const WatchedRun run = runWatched(concat({installRoad, repeated(key::enter, 6), {'k'}}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.keysLeft, 0u) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_TRUE(run.alerts.empty()) << c.name;
        EXPECT_TRUE(run.saw(" Thank you for using Varnoset")) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), expected) << c.name;
        EXPECT_EQ(dir.read("backup.cfg"), original) << c.name;
    }
}

TEST(HostileConfigSave, LinksAndReadOnlyBackupsAreWorkedThrough) {
    const std::string original = "Swap        Yes\r\n";
    const std::string saved = original + defaultBlock(1);
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;
        std::function<void(const ScratchDir&, const std::string&)> check;
        bool link = false;
    };
    const Case cases[] = {
        {"cv.cfg a symbolic link",
         [&](const ScratchDir& d) {
             fs::create_directory("real");
             d.write("real/corvane.cfg", original);
             fs::create_symlink("real/corvane.cfg", "cv.cfg");
         },
         [&](const ScratchDir& d, const std::string& what) {
             EXPECT_TRUE(fs::is_symlink("cv.cfg")) << what;
             EXPECT_EQ(fs::read_symlink("cv.cfg"), "real/corvane.cfg") << what;
             EXPECT_EQ(d.read("real/corvane.cfg"), saved) << what;
         },
         true},
        {"backup.cfg read-only",
         [&](const ScratchDir& d) {
             d.write("cv.cfg", original);
             d.write("backup.cfg", "an older generation");
             chmod("backup.cfg", 0444);
         },
         [&](const ScratchDir&, const std::string&) {}},
    };
    for (const auto& c : cases) {
        const std::string noLinks = symbolicLinksMissing();
        if (c.link && !noLinks.empty()) {
            std::printf("skipped %s: %s\n", c.name.c_str(), noLinks.c_str());
            continue;
        }
        ScratchDir dir;
        c.make(dir);
        const WatchedRun run = runWatched(concat({editRoad, addUser, leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_TRUE(run.alerts.empty()) << c.name << ": " << run.alerts.front();
        EXPECT_EQ(dir.read("cv.cfg"), saved) << c.name;
        EXPECT_EQ(dir.read("backup.cfg"), original) << c.name;
        EXPECT_FALSE(dir.exists("new.cfg")) << c.name;
        c.check(dir, c.name);
    }
}

TEST(HostileConfigSave, WhatCannotBeWrittenIsReportedAndCvCfgKept) {
    const std::string original = "Swap        Yes\r\n";
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;
        std::string culprit;
    };
    const Case cases[] = {
        {"new.cfg a directory", [](const ScratchDir&) { fs::create_directory("new.cfg"); },
         "new.cfg"},
        {"backup.cfg a directory", [](const ScratchDir&) { fs::create_directory("backup.cfg"); },
         "backup.cfg"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", original);
        c.make(dir);
        const WatchedRun run = runWatched(concat({editRoad, addUser, leaveMenu, {'k'}}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.keysLeft, 0u) << c.name;
        EXPECT_EQ(run.result.status, 1) << c.name;
        EXPECT_EQ(run.result.view, ExitView::keepTopRow) << c.name;
        expectAlerts(run, {notSaved + c.culprit}, c.name);
        EXPECT_EQ(screenRow(1).substr(0, notSaved.size()), notSaved) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), original) << c.name;
        EXPECT_TRUE(fs::is_directory(c.culprit)) << c.name;
        EXPECT_TRUE(fs::is_empty(c.culprit)) << c.name;
        for (const char* other : {"new.cfg", "backup.cfg"}) {
            if (other == c.culprit) continue;
            EXPECT_FALSE(dir.exists(other)) << c.name << ": " << other;
        }
    }
}

TEST(HostileConfigSave, UnwritableDirectoryIsReportedAndCvCfgKept) {
    if (const std::string ignored = directoryWriteBitsIgnored(); !ignored.empty())
        GTEST_SKIP() << ignored;
    const std::string original = "Swap        Yes\r\n";
    ScratchDir dir;
    dir.write("cv.cfg", original);
    chmod(".", 0555);
    const WatchedRun run = runWatched(concat({editRoad, addUser, leaveMenu, {'k'}}));
    chmod(".", 0755);
    EXPECT_EQ(run.result.status, 1);
    expectAlerts(run, {notSaved + "new.cfg"}, "read-only directory");
    EXPECT_EQ(dir.read("cv.cfg"), original);
    EXPECT_FALSE(dir.exists("new.cfg"));
    EXPECT_FALSE(dir.exists("backup.cfg"));
}

// A value longer than its field is held whole: the field shows the mark and
// its last characters before the cursor, typing stops at its length as read,
// and Enter keeps the part out of view. The list shows its first characters,
// cut at the field.
TEST(HostileConfigEditors, ValueLongerThanItsFieldIsKeptWhole) {
    const std::string config = fixture("values_longer_than_fields.cfg");
    const std::string digits = config.substr(config.find("Mood 0") + 5, 293);
    const std::string comment = config.substr(config.find("Comment     ") + 12, 188);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string forced = replaced(config, "Mood First", "Mood I Love VNS 1.01");
    struct Case {
        std::string name;
        std::vector<int> script;
        std::string shown;  // a row of the field while it is edited
        std::string saved;
    };
    const Case cases[] = {
        {"a mood of 293 digits",
         keys({key::f(1), key::down, key::enter, key::backspace, "ZY", key::enter, key::escape}),
         "«" + digits.substr(269, 23) + "Z▒",
         replaced(forced, digits, digits.substr(0, 292) + "Z")},
        {"a comment of 188 characters",
         concat({keys({key::f(4), key::right, key::enter, "1"}), repeated(key::down, 6),
                 keys({key::enter, key::backspace, "XY", key::enter, key::escape})}),
         "«" + comment.substr(178, 9) + "X▒",
         replaced(config, comment, comment.substr(0, 187) + "X")},
        {"Enter on the long mood as shown",
         keys({key::f(1), key::down, key::enter, key::enter, key::escape}),
         "«" + digits.substr(269, 24) + "▒", forced},
        {"the long comment left with Escape",
         concat({keys({key::f(4), key::right, key::enter, "1"}), repeated(key::down, 6),
                 keys({key::enter}), backspaces(5), keys({"X", key::escape, key::escape})}),
         "«" + comment.substr(174, 9) + "X▒", config},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", config);
        const WatchedRun run = runWatched(concat({editRoad, c.script, leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << c.name;
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_TRUE(run.saw(c.shown)) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), c.saved) << c.name;
    }
    // The lists: the mood's first 26 digits, the comment's first 12 characters.
    ScratchDir dir;
    dir.write("cv.cfg", config);
    const WatchedRun run = runWatched(
        concat({editRoad,
                keys({key::f(1), key::escape, key::f(4), key::right, key::enter, "1", key::escape}),
                leaveMenu}));
    EXPECT_TRUE(run.saw("  " + digits.substr(0, 26) + "  ")) << "the mood list";
    EXPECT_TRUE(run.saw(comment.substr(0, 12) + std::string(36, ' '))) << "the user editor";
}

// A long value written back under its 12-column label may need an entry
// more; in a full table it is refused before it is typed, as a missing
// field line is, and the file stays as it was.
TEST(HostileConfigEditors, LongValueWhoseLineWouldGrowInAFullTableIsRefused) {
    const std::string value(140, 'c');
    const std::string block =
        "User        1\r\nName        Bob\r\nAddress     2:2/3.4\r\n"
        "Route-To    2:2/3\r\nAreaFixPwd  AF\r\nPktPwd      PK\r\n"
        "Highbit     1\r\nComment " +
        value + "\r\nArealist    cv.lst\r\nPackType    ZIP\r\nReplyAddr   b@c.d\r\n";
    for (const bool full : {true, false}) {
        std::string filler;
        for (int i = 0; i < maxLinePieces - (full ? 11 : 12); ++i) filler += "; filler\r\n";
        ScratchDir dir;
        dir.write("cv.cfg", filler + block);
        const WatchedRun run = runWatched(concat(
            {editRoad, keys({key::f(4), key::right, key::enter, "1"}), repeated(key::down, 6),
             full ? keys({key::enter, 'x', key::escape})
                  : keys({key::enter, key::backspace, "X", key::enter, key::escape}),
             leaveMenu}));
        EXPECT_FALSE(run.result.keysRanOut) << full;
        EXPECT_EQ(run.result.status, 0) << full;
        if (full) {
            expectAlerts(run, {"cv.cfg is full: no line can be added for Comment"}, "full");
            EXPECT_EQ(dir.read("cv.cfg"), filler + block);
        } else {
            expectAlerts(run, {}, "room");
            const std::string grown = "Comment     " + value.substr(0, 139) + "X\r\n";
            std::string expected = filler + block;
            expected.replace(expected.find("Comment "), 8 + 140 + 2, grown);
            EXPECT_EQ(dir.read("cv.cfg"), expected);
        }
    }
}
