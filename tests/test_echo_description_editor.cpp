#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/echo_line.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t highlighted = 0x73, plain = 0x03;

// Only lengthens: a text longer than width comes back whole, so an expected value that is too long
// shows up as a mismatch and is not cut silently.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// Text as the screen shows it, UTF-8, padded to width characters.
std::string paddedOnScreen(std::string text, std::size_t width) {
    const auto characters =
        static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

// A line as the editor writes it.
std::string editorLine(const std::string& id, const std::string& description,
                       const std::string& group) {
    // Counted from 0, the id starts at 5, the description at 36 and the group at 67. The test that
    // types an X relies on the last two.
    return "Desc " + padded(id, 20) + std::string(11, ' ') + padded(description, 30) + " " +
           padded(group, 20) + "\n";
}

// A list row as the editor shows it from column 2.
std::string listRow(const std::string& id, const std::string& description,
                    const std::string& group) {
    return "Desc " + paddedOnScreen(id, 20) + " " + paddedOnScreen(description, 30) + " " +
           paddedOnScreen(group, 20);
}

// The echo id shown on row y, without its padding.
std::string idOnRow(int y) {
    std::string id = screenRow(y, 7, 26);
    // On a blank row nothing is found and npos + 1 wraps to 0, so the whole string is erased and
    // the id is empty.
    id.erase(id.find_last_not_of(' ') + 1);
    return id;
}

// The rows whose echo id cell is highlighted.
std::vector<int> highlightedRows() {
    std::vector<int> rows;
    // The list shows 22 entries at a time, in rows 3 to 24. The result is a vector so that a
    // second highlight left behind by a move is caught too.
    for (int y = 3; y <= 24; ++y)
        if (cellAttribute(7, y) == highlighted) rows.push_back(y);
    return rows;
}

void runUntilKeysRunOut() {
    if (!keysRanOut(runEchoDescriptionEditor))
        ADD_FAILURE() << "the editor left before the keys ran out";
}

std::string numberedEntries(int count) {
    // The commented line comes first in the file but must not be listed. AREA0 therefore belongs
    // on row 3, and the id on row y is AREA followed by y - 3.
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
    // Only the 20 id cells carry the highlight; the columns on either side of them stay plain.
    for (int x = 7; x <= 26; ++x) EXPECT_EQ(cellAttribute(x, 3), highlighted) << x;
    EXPECT_EQ(cellAttribute(27, 3), plain);
    EXPECT_EQ(cellAttribute(2, 3), plain);

    struct Case {
        std::vector<int> script;
        std::string top;  // the entry on row 3
        int row;
        std::string current;
    };
    // With 22 rows, 21 downs reach row 24 without scrolling, and the 22nd moves the list up by
    // one. The first Page Down goes to the bottom row, the second scrolls to the end: 30 entries
    // less 22 rows leave 8 above the top, which makes ASTRONOMY the ninth. Page Up then returns to
    // row 3 without scrolling, and one more Up brings HAM_RADIO in.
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
        // highlightRow is the editor's own idea of the current row. It is checked against the
        // cells drawn, because the two could drift apart.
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
    // Ten entries fill rows 3 to 12, so Page Down stops at 12 and not at 24. With a single entry
    // all four movement keys leave the highlight on row 3.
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
// three, leaves it byte for byte as it stands. Outside the editor's form the
// first word is the id, the last the group, the words between the
// description; every character of them is kept.
TEST(EchoDescriptionEditor, AcceptedFieldsRewriteTheLineAsItWasRead) {
    struct Case {
        std::string line;
        std::string id, description, group;  // as read
    };
    const std::string id26 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", id55(55, 'i');
    const Case cases[] = {
        {"Desc FIDONEWS     Weekly    FIDO\n", "FIDONEWS", "Weekly", "FIDO"},
        {"Descr ABC x\n", "", "", ""},  // no Desc line: not listed
        {editorLine("EMPTY", "", "GRP"), "EMPTY", "", "GRP"},
        {"Desc AREA 42Answers GRP\n", "AREA", "42Answers", "GRP"},
        {"Desc AREA two words here\n", "AREA", "two words", "here"},
        {"Desc FIDO.GENERAL General chat FIDO\n", "FIDO.GENERAL", "General chat", "FIDO"},
        {"Desc AREA Words " + id26 + "\n", "AREA", "Words", id26},
        {"Desc " + id26 + " d g\n", id26, "d", "g"},
        {"Desc RU.COMPUTERS.HARDWARE Hardware COMP\n", "RU.COMPUTERS.HARDWARE", "Hardware", "COMP"},
        {"Desc ONLYID\n", "ONLYID", "", ""},
        {"Desc  Lone\n", "", "Lone", ""},
        // A lone word after the id is the group from position 60 on.
        {"Desc " + id55 + "   Word\n", id55, "Word", ""},
        {"Desc " + id55 + "      Word\n", id55, "", "Word"},
        // The editor's form: the description is all from its column up to
        // the group, blanks inside it kept.
        {editorLine("AREA51", "Area 51", ""), "AREA51", "Area 51", ""},
        {"Desc ID" + std::string(57, ' ') + "Word Grp\n", "ID", std::string(28, ' ') + "Word",
         "Grp"},
        {"Desc LAST Line Ends", "LAST", "Line", "Ends"},
        {"% Desc COMMENTED out HERE\n", "", "", ""},
        {"Desc\tTAB after keyword\n", "TAB", "after", "keyword"},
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
        // as read, in the editor's form. A full field takes no X, and Enter on
        // it as shown keeps the line as read.
        for (const int field : {1, 2}) {
            std::string rewritten = c.line;
            // A line read as three empty texts is none the editor lists.
            if (!(c.id + c.description + c.group).empty()) {
                const std::string& value = field == 1 ? c.description : c.group;
                if (value.size() < (field == 1 ? 28u : 18u))
                    rewritten = field == 1 ? editorLine(c.id, c.description + "X", c.group)
                                           : editorLine(c.id, c.description, c.group + "X");
                // The last line keeps its missing line end.
                if (!c.line.ends_with('\n') && rewritten != c.line) rewritten.pop_back();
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

// Every line the editor writes reads back as the three texts it wrote.
TEST(EchoDescriptionEditor, EveryLineItWritesReadsBackAsItsThreeTexts) {
    std::vector<EchoFields> cases;
    for (int empty = 0; empty < 8; ++empty)
        cases.push_back({empty & 1 ? "" : "AREA", empty & 2 ? "" : "Text", empty & 4 ? "" : "GRP"});
    const std::vector<EchoFields> more = {
        {"AREA", "42 answers, 7 days", "GRP"},
        {"AREA", "Area 51", ""},
        {"AREA", "A description of thirty chars.", ""},
        {"AREA", "Thirty characters, with blanks", ""},
        {std::string(20, 'i'), "Exactly twenty", "GRP"},
        {std::string(50, 'i'), "Fifty", "GRP"},
        {std::string(50, 'i'), "", ""},
        {"AREA", "", "GROUP2"},
        {"", "", "G1"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    for (const EchoFields& c : cases) {
        const std::string line = formatEchoLine(c);
        ASSERT_TRUE(line.starts_with("Desc "));
        const EchoFields read = readEchoFields(std::string_view(line).substr(5));
        EXPECT_EQ(read.id, c.id) << line;
        EXPECT_EQ(read.description, c.description) << line;
        EXPECT_EQ(read.group, c.group) << line;
    }
    // The known limit: a description longer than its 30 characters, with
    // blanks, in a line without group gives its last word as the group.
    const EchoFields read = readEchoFields(
        formatEchoLine({"AREA", "A description longer than thirty, yes", ""}).substr(5));
    EXPECT_EQ(read.description, "A description longer than thirty,");
    EXPECT_EQ(read.group, "yes");
}

// Lines as points keep them: descriptions in their own letters, an id
// longer than its field, several words. Each field keeps every character as
// read when another is changed; the row shows the id cut to its field.
TEST(EchoDescriptionEditor, WordsOfPointsFilesAreKept) {
    const std::string config = fixture("echo_words.cfg");
    struct Case {
        int codePage;
        int entry;
        std::vector<int> fieldKeys;  // the keys in the three fields
        std::string row;             // columns 2 to 78, UTF-8
        std::string saved;           // the entry's line after the run
    };
    const std::string chat = "\x81\xae\xab\xe2\xae\xa2\xad\xef", common = "\x8e\x81\x99\x85\x85";
    const std::string echecs =
        "\x90"
        "checs";
    const Case cases[] = {
        {866, 0, keys({key::enter, key::enter, "X", key::enter}),
         listRow("RU.CHAT", "Болтовня", "ОБЩЕЕ"), editorLine("RU.CHAT", chat, common + "X")},
        {850, 1, keys({key::enter, "X", key::enter, key::escape}),
         listRow("FR.ECHECS", "Échecs", "JEUX"), editorLine("FR.ECHECS", echecs + "X", "JEUX")},
        {437, 2, keys({key::enter, "X", key::enter, key::escape}),
         listRow("RU.COMPUTERS.HARDWAR", "Hardware", "COMP"),
         editorLine("RU.COMPUTERS.HARDWARE", "HardwareX", "COMP")},
        {437, 3, keys({key::escape, key::escape, "X", key::enter}),
         listRow("FIDO.GENERAL", "General chat", "FIDO"),
         editorLine("FIDO.GENERAL", "General chat", "FIDOX")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        const CodePageChoice page(c.codePage);
        ASSERT_TRUE(page.chosen) << page.error;
        ScratchDir dir;
        SeenAtKeys& backend = startSeeing(repeated(key::down, c.entry) + keys({key::enter}) +
                                          c.fieldKeys + keys({key::escape}));
        dir.write("cv.cfg", config);
        ASSERT_EQ(loadConfig(), 1);
        runEchoDescriptionEditor();
        EXPECT_EQ(imageRow(backend.seen.at(0), 3 + c.entry, 2, 78), c.row);
        std::vector<std::string> lines = tableLines();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[static_cast<std::size_t>(c.entry) + 1], c.saved);
        // Every other line as it stands.
        lines[static_cast<std::size_t>(c.entry) + 1] = "";
        std::string asRead = config;
        std::erase(asRead, '\r');
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].empty()) {
                EXPECT_NE(asRead.find(lines[i]), std::string::npos) << i;
            }
    }
}

// An id or a group is one word: a blank typed into either rings the
// field's bell and is not taken. A description keeps its inner blanks; one
// typed at its start is not kept.
TEST(EchoDescriptionEditor, BlanksAreRefusedInTheIdAndTheGroup) {
    ScratchDir dir;
    HeadlessBackend& backend =
        startHeadless(concat({keys({key::enter, " X\t", key::enter}), backspaces(4),
                              keys({" Two  words ", key::enter, "G H", key::enter, key::escape})}));
    loadConfigText(dir, "Desc ID Word GRP\n");
    runEchoDescriptionEditor();
    EXPECT_EQ(tableLines(), std::vector<std::string>{editorLine("IDX", "Two  words", "GRPGH")});
    int bells = 0;
    for (const auto& e : backend.events) bells += e.kind == HeadlessBackend::EventKind::bell;
    EXPECT_EQ(bells, 3);
}

// A line that a longer value makes span one entry more is refused before
// its fields open when the table is full; with room, it is written whole.
TEST(EchoDescriptionEditor, LongLineThatNeedsAnEntryMoreInAFullTable) {
    const std::string id(100, 'i');
    for (const bool full : {true, false}) {
        std::string config;
        for (int i = 0; i < maxLinePieces - (full ? 1 : 2); ++i) config += "; filler\n";
        config += "Desc " + id + " d g\n";
        ScratchDir dir;
        SeenAtKeys& backend = startSeeing(
            keys({key::enter, "x", key::enter, "X", key::enter, key::escape, key::escape}));
        loadConfigText(dir, config);
        runEchoDescriptionEditor();
        std::vector<std::string> lines = tableLines();
        std::string last;
        while (lines.back() != "; filler\n") {
            last = lines.back() + last;
            lines.pop_back();
        }
        EXPECT_EQ(last, full ? "Desc " + id + " d g\n" : editorLine(id, "dX", "g")) << full;
        bool alerted = false;
        for (const ScreenImage& image : backend.seen)
            alerted = alerted ||
                      imageRow(image, 1, 1, 80)
                          .starts_with("cv.cfg is full: this Desc line could not be rewritten");
        EXPECT_EQ(alerted, full) << "refused before any field opens";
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

    // Escape in the description gives up that field alone: the new id is kept, the description
    // stays Old, and the line is still rewritten.
    startHeadless(keys({key::down, key::enter, key::backspace, key::backspace, key::backspace,
                        "NEW", key::enter, key::escape, key::enter, key::escape}));
    loadConfigText(dir, "Desc AREA Words GRP\nDesc OLD Old GRP\n");
    runEchoDescriptionEditor();
    EXPECT_EQ(tableLines()[1], editorLine("NEW", "Old", "GRP"));

    // Escape in all three fields must also restore the row on screen, with the highlight back on
    // the id and the description cell plain again.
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
    // The script ends at the question, so the box can be checked with Yes still marked and the
    // list cleared away behind it.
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

    // Same deletion, stopped while the list is on screen: the entry keeps its row and its
    // highlight, and the neighbours do not move up.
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

// Follows a deletion from the editor into the file. Without a pending user the marked line is
// dropped. With one at index 1 the marker stays as entry 0 and the block goes in after it, so the
// index still points at the line it was meant for. The backup holds the text as it was before the
// deletion.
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
    // None of these keys may act on an empty list: no fields open, no question appears, and the
    // commented entry is not offered.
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
    // The one allocation that fails is the window's. The editor then returns without drawing, so
    // the screen has to equal the copy taken before.
    failNextAllocations(1);
    runEchoDescriptionEditor();
    EXPECT_EQ(screenCells, before);

    startHeadless(keys({'x'}));
    loadConfigText(dir, "Desc ONE First G\n");
    // With an entry in the list the same failure is fatal: the message is shown, the x answers it,
    // and the run ends.
    failNextAllocations(1);
    // Set to -1 so that an editor that returns normally is not mistaken for an end with status 0
    // or 1.
    int status = -1;
    try {
        runEchoDescriptionEditor();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(screenRow(1, 1, 12), "MEMORY ERROR");
}
