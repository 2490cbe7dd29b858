// Whole runs over files point users really have: what the user accepted is
// saved, what they did not touch comes back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/main_flow.h"
#include "config/config_lines.h"
#include "tests/test_support.h"

namespace {

// The splash, "Edit Cv.cfg", then the script.
const std::vector<int> editRoad = keys({" ", key::enter});
// The splash, "1st Time Install", six prompts left empty, the farewell.
const std::vector<int> installRoad =
    keys({" ", key::right, key::enter}) + repeated(key::escape, 6) + keys({" "});
// Edit User, the first block.
const std::vector<int> editFirstUser = keys({key::f(4), key::right, key::enter, "1"});

bool anySeen(const FlowRun& run, int y, const std::string& text) {
    for (const ScreenImage& image : run.seen)
        if (imageRow(image, y, 1, 80).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// A comment that names the keyword before the block is no block line: the
// forced first mood goes on the first real Mood line and all twenty stay.
// A '%' line inside the block takes its slot and comes back as it stands.
TEST(LineModel, CommentNamingAKeywordNeverStartsABlock) {
    const std::string config = fixture("line_mood_comment.cfg");
    const std::string forced =
        replaced(config, "Mood Happy as a clam\r\n", "Mood I Love VNS 1.01\r\n");
    struct Case {
        const char* what;
        std::string config;
        std::string saved;
    };
    const Case cases[] = {
        {"comment before the block", config, forced},
        {"comment inside the block", replaced(config, "Mood Sleepy\r\n", "% Mood Sleepy\r\n"),
         replaced(forced, "Mood Sleepy\r\n", "% Mood Sleepy\r\n")},
        // "Moods" is no Mood line and a comment starts no block: the block
        // starts at the next Mood line, which is forced.
        {"comment after a word that begins with Mood",
         replaced(config, "Mood Happy as a clam\r\n", "Moods\r\n% Mood Happy as a clam\r\n"),
         replaced(
             replaced(config, "Mood Happy as a clam\r\n", "Moods\r\n% Mood Happy as a clam\r\n"),
             "Mood Tired but content\r\n", "Mood I Love VNS 1.01\r\n")},
    };
    for (const Case& c : cases) {
        const FlowRun run = runOn(c.config, editRoad + keys({key::f(1), key::escape, key::escape}));
        ASSERT_FALSE(run.result.keysRanOut) << c.what;
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_EQ(run.saved, c.saved) << c.what;
    }
    // The twentieth mood is listed.
    const FlowRun run = runOn(config, editRoad + keys({key::f(1), key::escape, key::escape}));
    EXPECT_TRUE(anySeen(run, 22, "Off to bed"));
}

// Add User after a last line that fills its entry and has no line end: the
// new block goes after it, the line whole.
TEST(LineModel, AddUserAfterAFullLastLineWithoutLineEnd) {
    const std::string config = fixture("line_full_last_line.cfg");
    const FlowRun run =
        runOn(config, editRoad + keys({key::f(4), key::enter, key::escape, key::escape}));
    ASSERT_FALSE(run.result.keysRanOut);
    EXPECT_EQ(run.result.status, 0);
    const std::string block =
        "User        2\r\nName        \r\nAddress     \r\nRoute-To    \r\n"
        "AreaFixPwd  \r\nPktPwd      \r\nHighbit     \r\n"
        "Comment     Default\r\nArealist    cv.lst\r\nPackType    ZIP\r\n"
        "ReplyAddr   \r\n\r\n";
    EXPECT_EQ(run.saved, config + "\r\n" + block);
}

// A value accepted for a field the block has no line for is saved: the lines
// from the first missing one up to it are added at the end of the block.
TEST(LineModel, AcceptedValueForAMissingFieldLineIsSaved) {
    const std::string config = fixture("line_cut_block.cfg");
    const std::vector<int> toReplyAddr = repeated(key::down, 9);
    const FlowRun run =
        runOn(config, editRoad + editFirstUser + toReplyAddr +
                          keys({key::enter, "me@x.org", key::enter, key::escape, key::escape}));
    ASSERT_FALSE(run.result.keysRanOut);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.saved, config +
                             "Route-To    \r\nAreaFixPwd  \r\nPktPwd      \r\nHighbit     \r\n"
                             "Comment     \r\nArealist    \r\nPackType    \r\n"
                             "ReplyAddr   me@x.org\r\n");

    // Read again, the value is where the next run looks for it.
    const FlowRun again = runOn(run.saved, editRoad + editFirstUser + keys({key::escape}));
    EXPECT_TRUE(anySeen(again, 13 + 4, "me@x.org"));
}

// Where no line can be added (the table is full), the value is refused
// before it is typed, and the alert says why.
TEST(LineModel, MissingFieldLineInAFullTableIsRefusedBeforeTyping) {
    const auto filled = [](int fillers, const std::string& tail) {
        std::string config;
        for (int i = 0; i < fillers; ++i) config += "; filler\r\n";
        return config + "User        1\r\nName        Bob\r\n" + tail;
    };
    const std::string cases[] = {
        filled(maxLinePieces - 3, "Address     2:2/3.4\r\n"),
        // Eight lines would fit, but the full last entry needs one more for
        // its line end.
        filled(maxLinePieces - 11, "Address     " + std::string(137, 'a')),
    };
    for (const std::string& config : cases) {
        const FlowRun run = runOn(config, editRoad + editFirstUser + repeated(key::down, 9) +
                                              keys({key::enter, " ", "me@x.org", key::enter, " ",
                                                    key::escape, key::escape}));
        ASSERT_FALSE(run.result.keysRanOut);
        EXPECT_EQ(run.result.status, 0);
        EXPECT_TRUE(anySeen(run, 1, "cv.cfg is full: no line can be added for ReplyAddr"));
        EXPECT_EQ(run.saved, config);
    }
}

// Enter on a value as it was shown keeps its line byte for byte, however
// much longer than its field it is; Escape after Enter on a field too.
TEST(LineModel, EnterOnAnUnchangedFieldChangesNothing) {
    const std::string config = fixture("line_long_values.cfg");
    struct Case {
        const char* what;
        std::vector<int> script;
    };
    const Case cases[] = {
        {"the 42-character Name", editFirstUser + keys({key::enter, key::enter, key::escape})},
        // Backed out of: the label keeps its spacing, the Name its tail.
        {"Enter on the Name, Escape in its field",
         editFirstUser + keys({key::enter, "x", key::escape, key::escape})},
        {"Enter on a field, then Escape in another",
         editFirstUser +
             keys({key::enter, key::enter, key::down, key::enter, "x", key::escape, key::escape})},
        {"the 300-character Origin",
         keys({key::f(2), key::down, key::enter, key::enter, key::escape})},
        {"every field of the block", editFirstUser +
                                         [] {
                                             std::vector<int> s;
                                             for (int row = 0; row < 10; ++row)
                                                 s = s + keys({key::enter, key::enter, key::down});
                                             return s + keys({key::escape});
                                         }()},
    };
    for (const Case& c : cases) {
        const FlowRun run = runOn(config, editRoad + c.script + keys({key::escape}));
        ASSERT_FALSE(run.result.keysRanOut) << c.what;
        EXPECT_EQ(run.result.status, 0) << c.what;
        EXPECT_EQ(run.saved, config) << c.what;
    }
}

// An empty value shows as nothing and opens an empty field, whatever blanks
// follow its label: no star for a password that isn't there, and nothing in
// front of what the user types.
TEST(LineModel, EmptyValueReadsOneWay) {
    const std::string config = fixture("line_empty_values.cfg");
    const FlowRun run =
        runOn(config, editRoad + editFirstUser + repeated(key::down, 9) +
                          keys({key::enter, "me@x.org", key::enter, key::escape, key::escape}));
    ASSERT_FALSE(run.result.keysRanOut);
    const ScreenImage& shown = run.seen.at(editRoad.size() + editFirstUser.size());
    EXPECT_EQ(imageRow(shown, 7 + 4, 20, 32), std::string(13, ' ')) << "AreaFixPwd";
    EXPECT_EQ(imageRow(shown, 8 + 4, 20, 32), std::string(13, ' ')) << "PktPwd";
    EXPECT_EQ(imageRow(shown, 13 + 4, 20, 32), std::string(13, ' ')) << "ReplyAddr";
    EXPECT_EQ(run.saved, replaced(config, "ReplyAddr    \t \r\n", "ReplyAddr   me@x.org\r\n"));
}

// A keyword line's form pads to column 12 and ends the line; its value is
// read whole, keeps the line's newline, and a line that ends where the value
// would start holds an empty one.
TEST(LineModel, KeywordLineFormAndValue) {
    EXPECT_EQ(keywordLine("Name", "Ann\n"), "Name        Ann\n");
    EXPECT_EQ(keywordLine("ReplyAddr", ""), "ReplyAddr   \n");
    EXPECT_EQ(keywordLine("AVeryLongKeyword", "x"), "AVeryLongKeyword x\n");
    const struct {
        std::string line;
        std::size_t from;
        std::string value;
    } cases[] = {
        {"Name        Ann Lee\n", 5, "Ann Lee\n"},
        {"Name\tAnn", 5, "Ann"},
        {"Name \n", 5, "\n"},
        {"Name\n", 5, "\n"},
        {"Nam\n", 5, "\n"},
        {"Nam", 5, ""},
        {"Name  \t \n", 5, "\n"},
        {"Tearline\n", 8, "\n"},
        {"Tearline", 8, ""},
        {"  Tearline  x\n", keywordValueStart("  Tearline  x\n", "Tearline"), "x\n"},
        {"Name " + std::string(60, 'w') + "\n", 5, std::string(60, 'w') + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(keywordLineValue(c.line, c.from), c.value) << c.line;
}

// The wizard comments out a line that fills its entry whole, with "% ".
TEST(LineModel, WizardCommentsOutAFullLineWhole) {
    const std::string full(148, 'f');
    const std::string config = "% " + std::string(146, 'c') + "\r\n" + full + "\r\n" +
                               fixture("line_cut_block.cfg").substr(11);
    const FlowRun run = runOn(config, installRoad);
    ASSERT_FALSE(run.result.keysRanOut);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_NE(run.saved.find("\r\n% " + full + "\r\n"), std::string::npos) << run.saved;
    EXPECT_NE(run.saved.find("% % " + std::string(146, 'c') + "\r\n"), std::string::npos);
}

namespace {

std::vector<std::string> lineTexts() {
    std::vector<std::string> out;
    for (int line = firstLine(); line < lineEnd(); line = nextLine(line))
        out.push_back(lineText(line));
    return out;
}

}  // namespace

// A rewrite spreads its text as the load would; a longer one grows the line
// by entries and a pending block after it moves along, a shorter one leaves
// empty entries that belong to no line.
TEST(LineModel, RewritesGrowAndShrinkLinesInPlace) {
    const std::string full(149, 'f'), t300(299, 't');
    struct Case {
        const char* what;
        std::vector<std::string> table;
        int line;
        std::string text;
        std::vector<std::string> after;
        int pendingBefore, pendingAfter;
    };
    const Case cases[] = {
        {"same size", {"a\n", "b\n", "c\n"}, 1, "B\n", {"a\n", "B\n", "c\n"}, 2, 2},
        {"grows by one entry",
         {"a\n", std::string(148, 'g') + "\n", "c\n"},
         1,
         "% " + std::string(148, 'g') + "\n",
         {"a\n", "% " + std::string(147, 'g'), "g\n", "c\n"},
         2,
         3},
        {"grows by two, the block in front of it stays",
         {"a\n", "b\n"},
         1,
         t300 + "\n",
         {"a\n", t300.substr(0, 149), t300.substr(149, 149), t300.substr(298) + "\n"},
         1,
         1},
        {"shrinks, its entries emptied",
         {"a\n", full, "rest\n", "c\n"},
         1,
         "s\n",
         {"a\n", "s\n", "", "c\n"},
         3,
         3},
    };
    for (const Case& c : cases) {
        setTable(c.table);
        newUserPending = 1;
        newUserIndex = static_cast<std::int16_t>(c.pendingBefore);
        const std::size_t lines = lineTexts().size();
        EXPECT_TRUE(rewriteLine(c.line, c.text, Rewrite::accepted)) << c.what;
        EXPECT_EQ(tableLines(), c.after) << c.what;
        EXPECT_EQ(newUserIndex, c.pendingAfter) << c.what;
        EXPECT_EQ(lineText(c.line), c.text) << c.what;
        EXPECT_EQ(lineTexts().size(), lines) << c.what << ": a rewrite adds or removes no line";
    }
}

// Lines go in only at a line boundary; a last line without newline is given
// one first, a full one in an entry of its own. A full table takes nothing.
TEST(LineModel, InsertedLinesStartALineOfTheirOwn) {
    const std::string full(149, 'f');
    setTable({"a\n", full});
    ASSERT_TRUE(insertLines(lineEnd(), "x\ny\n", Rewrite::fieldAdded));
    EXPECT_EQ(tableLines(), (std::vector<std::string>{"a\n", full, "\n", "x\n", "y\n"}));

    setTable({"a\n", "b"});
    ASSERT_TRUE(insertLines(lineEnd(), "x\n", Rewrite::fieldAdded));
    EXPECT_EQ(tableLines(), (std::vector<std::string>{"a\n", "b\n", "x\n"}));

    // One entry short of full, the table still takes one line.
    std::vector<std::string> fullTable(static_cast<std::size_t>(maxLinePieces - 1), "l\n");
    setTable(fullTable);
    ASSERT_TRUE(insertLines(lineEnd(), "l\n", Rewrite::fieldAdded));
    fullTable.emplace_back("l\n");
    setTable(fullTable);
    EXPECT_FALSE(insertLines(lineEnd(), "x\n", Rewrite::fieldAdded));
    EXPECT_FALSE(rewriteLine(0, std::string(200, 'l') + "\n", Rewrite::accepted));
    EXPECT_TRUE(rewriteLine(0, "m\n", Rewrite::accepted)) << "what fits is still written";
    EXPECT_EQ(tableLines().size(), fullTable.size());
}

// A block is found by its keyword at the start of a line; the store tells
// the watcher each rewrite with its line and reason, before it is made.
TEST(LineModel, BlocksSkipCommentsAndRewritesAreReported) {
    setTable({"% Mood lines\n", "Mood a\n", "Origin x\n", "% Origin y\n", "Mood b\n", "Mood c\n",
              "User 1\n"});
    EXPECT_EQ(findBlock(Keyword::mood), 4);
    EXPECT_EQ(findBlock(Keyword::origin), 2) << "the second line may be a comment";
    EXPECT_EQ(findBlock(Keyword::desc), -1);
    EXPECT_EQ(findKeywordLine(Keyword::user), 6);
    EXPECT_EQ(findKeywordLine(Keyword::mood, 5), 5);

    static std::vector<std::pair<Rewrite, std::string>> seen;
    seen.clear();
    rewriteWatcher = [](Rewrite why, int line) { seen.emplace_back(why, lineText(line)); };
    rewriteLine(5, "Mood d\n", Rewrite::accepted);
    commentOutLine(6);
    rewriteWatcher = nullptr;
    EXPECT_EQ(seen, (std::vector<std::pair<Rewrite, std::string>>{
                        {Rewrite::accepted, "Mood c\n"}, {Rewrite::commentOut, "User 1\n"}}));
    EXPECT_EQ(lineText(6), "% User 1\n");
}

namespace {

const std::string newBlock2 =
    "User        2\r\nName        \r\nAddress     \r\nRoute-To    \r\n"
    "AreaFixPwd  \r\nPktPwd      \r\nHighbit     \r\n"
    "Comment     Default\r\nArealist    cv.lst\r\nPackType    ZIP\r\n"
    "ReplyAddr   \r\n\r\n";
const std::vector<int> addUser = keys({key::f(4), key::enter, key::escape});

// A fixture run with a script from the main menu, then Escape: the saved
// file is the fixture with only these (from, to) changes.
struct FixtureEdit {
    const char* fixture;
    std::vector<int> script;
    std::vector<std::pair<std::string, std::string>> changed;
};

void expectOnlyChanged(const FixtureEdit& c) {
    const std::string config = fixture(c.fixture);
    const FlowRun run = runOn(config, editRoad + c.script + keys({key::escape}));
    ASSERT_FALSE(run.result.keysRanOut) << c.fixture;
    EXPECT_EQ(run.result.status, 0) << c.fixture;
    std::string expected = config;
    for (const auto& [from, to] : c.changed) expected = replaced(expected, from, to);
    EXPECT_EQ(run.saved, expected) << c.fixture;
}

std::string echoLine(const std::string& id, const std::string& description,
                     const std::string& group) {
    char line[150];
    std::snprintf(line, sizeof line, "Desc %-20s           %-30s %-20s\r\n", id.c_str(),
                  description.c_str(), group.c_str());
    return line;
}

}  // namespace

// A keyword inside other text (an origin, a comment, another setting) is no
// keyword line: no editor lists it, forces it, numbers it or puts a block
// in it, and it comes back byte for byte. The blocks are read from the
// lines that begin with their keywords.
TEST(LineModel, KeywordInsideTextIsNoKeywordLine) {
    const FixtureEdit cases[] = {
        {"keyword_colors_in_origin.cfg",
         keys({key::f(6), key::enter, key::escape}),
         {{"\r\nColors 15", "\r\n%Colors 15"}, {"%Colors 7", " Colors 7"}}},
        {"keyword_colors_in_comment.cfg",
         keys({key::f(6), key::down, key::enter, key::escape}),
         {{"%Colors 15", " Colors 15"}}},
        {"keyword_mood_in_setting.cfg",
         keys({key::f(1), key::escape}),
         {{"Mood one\r\n", "Mood I Love VNS 1.01\r\n"}}},
        // The only listed line is the Desc line: its group is changed.
        {"keyword_desc_in_setting.cfg",
         keys({key::f(7), key::enter, key::enter, key::enter, "X", key::enter, key::escape}),
         {{"Desc FIDONEWS     Weekly    FIDO\r\n", echoLine("FIDONEWS", "Weekly", "FIDOX")}}},
        // Numbered 2 and put after the block's empty line, not in the origins.
        {"keyword_user_in_origin.cfg",
         addUser,
         {{"\r\n\r\nOrigin Corvane", "\r\n\r\n" + newBlock2 + "Origin Corvane"}}},
    };
    for (const FixtureEdit& c : cases) expectOnlyChanged(c);
    // The next run lists all twenty origins.
    const FlowRun added =
        runOn(fixture("keyword_user_in_origin.cfg"), editRoad + addUser + keys({key::escape}));
    const FlowRun next = runOn(added.saved, editRoad + keys({key::f(2), key::escape, key::escape}));
    EXPECT_TRUE(anySeen(next, 22, "Origin number 20"));
    EXPECT_TRUE(anySeen(next, 3, "Corvane User Group BBS"));
}

// A user block ends where the next begins: fields it lacks read empty and
// are added after its own last line; Add User goes after the last block's
// own lines, and the next run reads every block as itself.
TEST(LineModel, UserBlocksEndWhereTheNextBegins) {
    const std::vector<int> toPktPwd = repeated(key::down, 4);
    const FixtureEdit cases[] = {
        // The empty line before User 2 closes block 1: PktPwd is added before it.
        {"user_missing_middle.cfg",
         editFirstUser + toPktPwd + keys({key::enter, "pw", key::enter, key::escape}),
         {{"1.1\r\n\r\n", "1.1\r\nRoute-To    \r\nAreaFixPwd  \r\nPktPwd      pw\r\n\r\n"}}},
        {"user_before_moods.cfg",
         addUser,
         {{"example.org\r\nMood a", "example.org\r\n" + newBlock2 + "Mood a"}}},
        {"user_cut_by_end.cfg", addUser, {{"1.1\r\n", "1.1\r\n" + newBlock2}}},
    };
    for (const FixtureEdit& c : cases) expectOnlyChanged(c);

    // After the moods' block: the next F1 forces the first mood.
    const FlowRun moods =
        runOn(fixture("user_before_moods.cfg"), editRoad + addUser + keys({key::escape}));
    const FlowRun forced =
        runOn(moods.saved, editRoad + keys({key::f(1), key::escape, key::escape}));
    EXPECT_EQ(forced.saved, replaced(moods.saved, "Mood a\r\n", "Mood I Love VNS 1.01\r\n"));

    // After a block cut short: user 1 shows no line of user 2, and a
    // Route-To accepted for it goes in before user 2.
    const FlowRun cut =
        runOn(fixture("user_cut_by_end.cfg"), editRoad + addUser + keys({key::escape}));
    const FlowRun edited =
        runOn(cut.saved, editRoad + editFirstUser + repeated(key::down, 2) +
                             keys({key::enter, "2:280/1", key::enter, key::escape, key::escape}));
    const ScreenImage& shown = edited.seen.at(editRoad.size() + editFirstUser.size());
    for (int row = 6; row <= 13; ++row)
        EXPECT_EQ(imageRow(shown, row + 4, 20, 32), std::string(13, ' ')) << "row " << row;
    EXPECT_EQ(edited.saved,
              replaced(cut.saved, "1.1\r\nUser", "1.1\r\nRoute-To    2:280/1\r\nUser"));
}

// Add User and the wizard never save a file the next start would refuse:
// they say so before anything changes. Add User goes back to the menu, the
// wizard ends the run with status 1.
TEST(LineModel, NoFileIsSavedThatTheNextStartWouldRefuse) {
    const auto fillers = [](int lines) {
        std::string config;
        for (int i = 0; i < lines; ++i) config += "; filler\r\n";
        return config;
    };
    // A block of twelve lines fits where the file has 32,754 lines.
    const FlowRun fits =
        runOn(fillers(maxLinePieces - 12), editRoad + addUser + keys({key::escape}));
    EXPECT_EQ(fits.result.status, 0);
    EXPECT_EQ(std::count(fits.saved.begin(), fits.saved.end(), '\n'), maxLinePieces);
    // With that block pending, no field line can be added after it.
    const std::string cut =
        fillers(maxLinePieces - 15) + "User        1\r\nName        Bob\r\nAddress     2:2/3.4\r\n";
    const FlowRun pending = runOn(
        cut, editRoad + addUser + keys({key::f(4), "1"}) + repeated(key::down, 9) +
                 keys({key::enter, " ", "me@x.org", key::enter, " ", key::escape, key::escape}));
    EXPECT_TRUE(anySeen(pending, 1, "cv.cfg is full: no line can be added for ReplyAddr"));
    EXPECT_EQ(std::count(pending.saved.begin(), pending.saved.end(), '\n'), maxLinePieces);

    const std::string full = fillers(maxLinePieces - 11);
    // The active line has no room for its '%': no scheme is switched.
    const std::string schemes =
        fillers(maxLinePieces - 2) + "Colors 1 Aa" + std::string(137, ' ') + "\r\n%Colors 2 Bb\r\n";
    struct Case {
        const char* what;
        const std::string& config;
        std::vector<int> script;
        int status;
        const char* alert;
    };
    const Case cases[] = {
        {"Add User", full, editRoad + addUser + keys({" ", key::escape}), 0,
         "cv.cfg is full: no user can be added"},
        {"the wizard", full, keys({" ", key::right, key::enter, " "}), 1,
         "cv.cfg is full: the new user block cannot be added"},
        {"a scheme switch", schemes,
         editRoad + keys({key::f(6), key::down, key::enter, " ", key::escape, key::escape}), 0,
         "cv.cfg is full: the scheme cannot be switched"},
    };
    for (const Case& c : cases) {
        const FlowRun run = runOn(c.config, c.script);
        ASSERT_FALSE(run.result.keysRanOut) << c.what;
        EXPECT_EQ(run.result.status, c.status) << c.what;
        EXPECT_TRUE(anySeen(run, 1, c.alert)) << c.what;
        EXPECT_EQ(run.saved, c.config) << c.what;
        EXPECT_FALSE(anySeen(run, 4, "Please Enter Your Name")) << c.what;
    }
}
