// Whole runs over files point users really have: what the user accepted is
// saved, what they did not touch comes back byte for byte.
#include <gtest/gtest.h>

#include <string>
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

struct FlowRun {
    RunResult result;
    std::string saved;
    std::vector<ScreenImage> seen;  // the screen at every key read
};

FlowRun runOn(const std::string& config, const std::vector<int>& script) {
    ScratchDir dir;
    dir.write("cv.cfg", config);
    SeenAtKeys& backend = startSeeing(script);
    FlowRun run;
    try {
        run.result.status = runProgram();
    } catch (const ProgramEnd& end) {
        run.result.status = end.status;
    } catch (const KeyScriptExhausted&) {
        run.result.keysRanOut = true;
    }
    run.saved = dir.read("cv.cfg");
    run.seen = backend.seen;
    return run;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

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
    std::string config;
    for (int i = 0; i < maxLinePieces - 3; ++i) config += "; filler\r\n";
    config += "User        1\r\nName        Bob\r\nAddress     2:2/3.4\r\n";
    const FlowRun run = runOn(
        config, editRoad + editFirstUser + repeated(key::down, 9) +
                    keys({key::enter, " ", "me@x.org", key::enter, " ", key::escape, key::escape}));
    ASSERT_FALSE(run.result.keysRanOut);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_TRUE(anySeen(run, 1, "cv.cfg is full: no line can be added for ReplyAddr"));
    EXPECT_EQ(run.saved, config);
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

    std::vector<std::string> fullTable(static_cast<std::size_t>(maxLinePieces), "l\n");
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
