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
        // Not even as the block's first listed line is a comment forced.
        {"comment as the first listed line",
         replaced(config, "Mood Happy as a clam\r\n", "Moods\r\n% Mood Happy as a clam\r\n"),
         replaced(config, "Mood Happy as a clam\r\n", "Moods\r\n% Mood Happy as a clam\r\n")},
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
