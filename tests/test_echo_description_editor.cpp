#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t highlighted = 0x73, plain = 0x03;

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// A line as the editor writes it.
std::string editorLine(const std::string& id, const std::string& description,
                       const std::string& group) {
    return "Desc " + padded(id, 20) + std::string(11, ' ') + padded(description, 30) + " " +
           padded(group, 20) + "\n";
}

// A list row as the editor shows it from column 2.
std::string listRow(const std::string& id, const std::string& description,
                    const std::string& group) {
    return "Desc " + padded(id, 20) + " " + padded(description, 30) + " " + padded(group, 20);
}

// The echo id shown on row y, without its padding.
std::string idOnRow(int y) {
    std::string id = screenRow(y, 7, 26);
    id.erase(id.find_last_not_of(' ') + 1);
    return id;
}

// The rows whose echo id cell is highlighted.
std::vector<int> highlightedRows() {
    std::vector<int> rows;
    for (int y = 3; y <= 24; ++y)
        if (cellAttribute(7, y) == highlighted) rows.push_back(y);
    return rows;
}

void runUntilKeysRunOut() {
    try {
        runEchoDescriptionEditor();
        ADD_FAILURE() << "the editor left before the keys ran out";
    } catch (const KeyScriptExhausted&) {
    }
}

std::string numberedEntries(int count) {
    std::string text = "% Desc COMMENTED out HERE\n";
    for (int i = 0; i < count; ++i) text += "Desc AREA" + std::to_string(i) + " Text GRP\n";
    return text;
}

}  // namespace

TEST(EchoDescriptionEditor, ListOfThirtyScrollsAtTheTopAndBottomRows) {
    ScratchDir dir;
    startHeadless({});
    dir.write("cv.cfg", fixture("sample"));
    ASSERT_EQ(loadConfig(), 1);
    runUntilKeysRunOut();
    EXPECT_EQ(screenRow(1, 24, 57), "| Echo Description editor -- VNS |");
    EXPECT_EQ(screenRow(2, 2, 66),
              "    Echo-Id                   Echo Description           Group   ");
    EXPECT_EQ(cellAttribute(2, 2), 0x0E);
    EXPECT_EQ(screenRow(3, 2, 78), listRow("FIDONEWS", "Weekly", "FIDO"));
    EXPECT_EQ(screenRow(4, 2, 78), listRow("NET_DEV", "Development", "FIDO"));
    for (int x = 7; x <= 26; ++x) EXPECT_EQ(cellAttribute(x, 3), highlighted) << x;
    EXPECT_EQ(cellAttribute(27, 3), plain);
    EXPECT_EQ(cellAttribute(2, 3), plain);

    struct Case {
        std::vector<int> script;
        std::string top;  // the entry on row 3
        int row;
        std::string current;
    };
    const Case cases[] = {
        {{}, "FIDONEWS", 3, "FIDONEWS"},
        {repeated(key::down, 21), "FIDONEWS", 24, "MOVIES"},
        {repeated(key::down, 22), "NET_DEV", 24, "BOOKS"},
        {repeated(key::down, 22) + keys({key::up}), "NET_DEV", 23, "MOVIES"},
        {keys({key::pageDown}), "FIDONEWS", 24, "MOVIES"},
        {keys({key::pageDown, key::pageDown, key::down}), "ASTRONOMY", 24, "BADMAIL"},
        {keys({key::pageDown, key::pageDown, key::pageUp}), "ASTRONOMY", 3, "ASTRONOMY"},
        {keys({key::pageDown, key::pageDown, key::pageUp, key::up}), "HAM_RADIO", 3, "HAM_RADIO"},
        {keys({key::up, key::pageUp}), "FIDONEWS", 3, "FIDONEWS"},
    };
    for (const Case& c : cases) {
        startHeadless(c.script);
        dir.write("cv.cfg", fixture("sample"));
        ASSERT_EQ(loadConfig(), 1);
        runUntilKeysRunOut();
        EXPECT_EQ(idOnRow(3), c.top) << c.current;
        EXPECT_EQ(highlightRow, c.row) << c.current;
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.row}) << c.current;
        EXPECT_EQ(idOnRow(c.row), c.current);
        EXPECT_EQ(screenRow(c.row, 2, 6), "Desc ");
    }
}

TEST(EchoDescriptionEditor, ShortListsStopAtTheirLastEntry) {
    struct Case {
        int entries;
        std::vector<int> script;
        int row;
    };
    const Case cases[] = {
        {10, keys({key::pageDown}), 12},
        {10, keys({key::pageDown, key::down, key::pageUp}), 3},
        {10, keys({key::down, key::down, key::up}), 4},
        {1, keys({key::up, key::down, key::pageUp, key::pageDown}), 3},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        startHeadless(c.script);
        loadConfigText(dir, numberedEntries(c.entries));
        runUntilKeysRunOut();
        EXPECT_EQ(highlightRow, c.row);
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.row});
        EXPECT_EQ(idOnRow(c.row), "AREA" + std::to_string(c.row - 3));
        EXPECT_EQ(screenRow(c.entries + 3, 2, 78), std::string(77, ' ')) << "no row past the list";
    }
}

// A value changed in a field rewrites the line in the editor's form from the
// values as read; Enter on values as they were shown, or Escape in all
// three, leaves it byte for byte as it stands.
TEST(EchoDescriptionEditor, AcceptedFieldsRewriteTheLineAsItWasRead) {
    struct Case {
        std::string line;
        std::string rewritten;
    };
    const Case cases[] = {
        {"Desc FIDONEWS     Weekly    FIDO\n", editorLine("FIDONEWS", "Weekly", "FIDO")},
        {"Descr ABC x\n", "Descr ABC x\n"},  // no Desc line: not listed
        {editorLine("EMPTY", "", "GRP"), editorLine("EMPTY", "", "GRP")},
        {"Desc AREA 42Answers GRP\n", editorLine("AREA", "Answers", "GRP")},
        {"Desc AREA two words here\n", editorLine("AREA", "two", "words")},
        {"Desc AREA Words ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
         editorLine("AREA", "Words", "ABCDEFGHIJKLMNOPQRST")},
        {"Desc ABCDEFGHIJKLMNOPQRSTUVWXYZ d g\n",
         editorLine("ABCDEFGHIJKLMNOPQRST", "UVWXYZ", "d")},
        {"Desc ONLYID\n", editorLine("ONLYID", "", "")},
        // A description starting at position 59 is read; one at 60 is the group.
        {"Desc ID" + std::string(57, ' ') + "Word Grp\n", editorLine("ID", "Word", "Grp")},
        {"Desc ID" + std::string(58, ' ') + "Word Grp\n", editorLine("ID", "", "Word")},
        // The last line keeps its missing line end.
        {"Desc LAST Line Ends", editorLine("LAST", "Line", "Ends").substr(0, 87)},
        {"% Desc COMMENTED out HERE\n", "% Desc COMMENTED out HERE\n"},
    };
    for (const Case& c : cases) {
        for (const int inField : {key::enter, key::escape}) {
            ScratchDir dir;
            startHeadless(keys({key::enter, inField, inField, inField, key::escape}));
            loadConfigText(dir, "Mood first\n" + c.line);
            runEchoDescriptionEditor();
            EXPECT_EQ(tableLines(), (std::vector<std::string>{"Mood first\n", c.line})) << c.line;
        }
        // An X typed after the description, or after the group alone: the rest
        // as read, in the editor's form. A full group takes no X, and Enter on
        // it as shown keeps the line as read.
        for (const int field : {1, 2}) {
            std::string rewritten = c.rewritten;
            if (c.line.starts_with("Desc ")) {
                // Where the editor's form puts the description and the group.
                const std::size_t start = field == 1 ? 36 : 67;
                std::size_t end = start;
                while (rewritten[end] != ' ' && rewritten[end] != '\n') ++end;
                if (field == 2 && end - start == 20)
                    rewritten = c.line;
                else
                    rewritten[end] = 'X';
            }
            std::vector<int> script = keys({key::enter});
            for (int f = 0; f < 3; ++f) script = script + keys({f == field ? "X" : "", key::enter});
            ScratchDir dir;
            startHeadless(script + keys({key::escape}));
            loadConfigText(dir, "Mood first\n" + c.line);
            runEchoDescriptionEditor();
            EXPECT_EQ(tableLines(), (std::vector<std::string>{"Mood first\n", rewritten}))
                << c.line << " field " << field;
        }
    }
}

TEST(EchoDescriptionEditor, TypedValuesReachTheLineAndTheRow) {
    ScratchDir dir;
    // A Ctrl-J typed into a value never splits its line.
    startHeadless(keys({key::down, key::enter, key::backspace, key::backspace, key::backspace,
                        "NEW", key::enter, key::backspace, key::backspace, key::backspace, "Ne", 10,
                        "w", key::enter, key::escape}));
    loadConfigText(dir, "Desc AREA Words GRP\nDesc OLD Old GRP\n");
    runUntilKeysRunOut();
    EXPECT_EQ(tableLines(),
              (std::vector<std::string>{"Desc AREA Words GRP\n", editorLine("NEW", "New", "GRP")}));
    EXPECT_EQ(screenRow(4, 2, 59), listRow("NEW", "New", "GRP").substr(0, 58));

    startHeadless(keys({key::down, key::enter, key::backspace, key::backspace, key::backspace,
                        "NEW", key::enter, key::escape, key::enter, key::escape}));
    loadConfigText(dir, "Desc AREA Words GRP\nDesc OLD Old GRP\n");
    runEchoDescriptionEditor();
    EXPECT_EQ(tableLines()[1], editorLine("NEW", "Old", "GRP"));

    startHeadless(keys({key::down, key::enter, key::escape, key::escape, key::escape}));
    loadConfigText(dir, "Desc AREA Words GRP\nDesc OLD Old GRP\n");
    runUntilKeysRunOut();
    EXPECT_EQ(screenRow(4, 2, 78), listRow("OLD", "Old", "GRP"));
    EXPECT_EQ(highlightedRows(), std::vector<int>{4});
    EXPECT_EQ(cellAttribute(28, 4), plain);
}

TEST(EchoDescriptionEditor, DeleteAsksAndMarksTheLine) {
    const std::string config = "Desc ONE First G\nDesc TWO Second G\nDesc THREE Third G\n";
    ScratchDir dir;
    startHeadless(keys({key::down, key::del}));
    loadConfigText(dir, config);
    runUntilKeysRunOut();
    EXPECT_EQ(screenRow(8, 14, 14), "┌");
    EXPECT_EQ(screenRow(8, 39, 42), "|  |");
    EXPECT_EQ(screenRow(9, 15, 51), "Are you sure you want to delete this?");
    EXPECT_EQ(screenRow(12, 22, 36), "      Yes      ");
    EXPECT_EQ(screenRow(12, 42, 55), "      No      ");
    EXPECT_EQ(cellAttribute(25, 12) >> 4, 0) << "Yes is marked";
    EXPECT_EQ(cellAttribute(45, 12) >> 4, 1);
    EXPECT_EQ(screenRow(3, 1, 80), std::string(80, ' '))
        << "the list is hidden behind the question";

    // Yes; then Enter and Del pass over the deleted entry.
    startHeadless(keys({key::down, key::del, key::enter, key::enter, 'x', key::del, key::escape}));
    loadConfigText(dir, config);
    runEchoDescriptionEditor();
    EXPECT_EQ(tableLines(), (std::vector<std::string>{"Desc ONE First G\n", "*DELETED*\n",
                                                      "Desc THREE Third G\n"}));

    startHeadless(keys({key::down, key::del, key::enter}));
    loadConfigText(dir, config);
    runUntilKeysRunOut();
    EXPECT_EQ(screenRow(4, 2, 78), listRow("*DELETED* ", "       ", "      "));
    EXPECT_EQ(screenRow(3, 2, 78), listRow("ONE", "First", "G"));
    EXPECT_EQ(screenRow(5, 2, 78), listRow("THREE", "Third", "G"));
    EXPECT_EQ(highlightedRows(), std::vector<int>{4});
    EXPECT_EQ(cellAttribute(2, 4), plain);

    // No leaves everything as it was.
    startHeadless(keys({key::down, key::del, key::right, key::enter}));
    loadConfigText(dir, config);
    runUntilKeysRunOut();
    EXPECT_EQ(tableLines()[1], "Desc TWO Second G\n");
    EXPECT_EQ(screenRow(4, 2, 78), listRow("TWO", "Second", "G"));
    EXPECT_EQ(highlightedRows(), std::vector<int>{4});
}

TEST(EchoDescriptionEditor, SaveDropsDeletedLinesUnlessAUserIsPending) {
    const std::string config = "Desc ONE First G\nDesc TWO Second G\nOther line\n";
    for (const bool pending : {false, true}) {
        ScratchDir dir;
        startHeadless(keys({key::del, key::enter, key::escape}));
        loadConfigText(dir, config);
        runEchoDescriptionEditor();
        std::string expected = "Desc TWO Second G\nOther line\n";
        if (pending) {
            setUserDefaults(currentUser);
            newUserPending = 1;
            newUserIndex = 1;
            expected = "*DELETED*\n" + formatUserBlock(currentUser) + expected;
        }
        saveConfig(takePendingUserBlock());
        EXPECT_EQ(dir.read("cv.cfg"), crlf(expected)) << pending;
        EXPECT_EQ(dir.read("backup.cfg"), crlf(config));
    }
}

TEST(EchoDescriptionEditor, EmptyListAndFailedAllocations) {
    ScratchDir dir;
    startHeadless(keys({key::enter, key::del, key::down, key::pageDown, key::up}));
    loadConfigText(dir, "Mood only\n% Desc HIDDEN x y\n");
    runUntilKeysRunOut();
    EXPECT_EQ(screenRow(2, 6, 12), "Echo-Id");
    EXPECT_EQ(screenRow(3, 2, 78), std::string(77, ' '));
    EXPECT_TRUE(highlightedRows().empty());
    EXPECT_EQ(tableLines(), (std::vector<std::string>{"Mood only\n", "% Desc HIDDEN x y\n"}));

    // Without entries nothing is allocated but the window.
    startHeadless(keys({key::escape}));
    loadConfigText(dir, "Mood only\n");
    const ScreenImage before = screenCells;
    failNextAllocations(1);
    runEchoDescriptionEditor();
    EXPECT_EQ(screenCells, before);

    startHeadless(keys({'x'}));
    loadConfigText(dir, "Desc ONE First G\n");
    failNextAllocations(1);
    int status = -1;
    try {
        runEchoDescriptionEditor();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(screenRow(1, 1, 12), "MEMORY ERROR");
}
