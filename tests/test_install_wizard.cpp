#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/config_messages.h"
#include "app/main_flow.h"
#include "config/config_lines.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

// The wizard's window stands at (2, 2): its (x, y) is screen (x + 1, y + 1).
constexpr int screenX(int x) {
    return x + 1;
}
constexpr int screenY(int y) {
    return y + 1;
}

// One Escape for each of the six prompts: name, address, two passwords, reply address and packer.
// The farewell needs a further key, which withFarewellKey() adds.
const std::vector<int> allEscape(6, key::escape);

struct Wizard {
    Wizard(std::string_view config, std::vector<int> script) {
        dir.write("cv.cfg", config);
        backend = &startHeadless(std::move(script));
        EXPECT_EQ(loadConfig(), 1);
    }
    // False when the wizard was still waiting for a key at the script's end.
    bool run() { return !keysRanOut(runInstallRoad); }
    ScratchDir dir;
    HeadlessBackend* backend = nullptr;
};

// Takes the script by value, so the shared allEscape keeps its six keys.
std::vector<int> withFarewellKey(std::vector<int> script) {
    script.push_back(' ');
    return script;
}

// Twelve entries, the last being the empty line that closes the block. They end in a bare LF; the
// tests pass the joined text through crlf() before use.
const std::string oldBlock[] = {
    "User        1\n",      "Name        Old\n", "Address     2:2/2.2\n", "Route-To    2:2/2\n",
    "AreaFixPwd  AF\n",     "PktPwd      PK\n",  "Highbit     1\n",       "Comment     Default\n",
    "Arealist    cv.lst\n", "PackType    ZIP\n", "ReplyAddr   o@x.y\n",   "\n"};

std::string oldBlockText() {
    std::string out;
    for (const auto& line : oldBlock) out += line;
    return out;
}

// The old block's eleven lines commented out, its empty line kept.
std::string oldBlockCommented() {
    std::string out;
    // "User        1" becomes "% User        1". The bound of 11 stops before the empty line,
    // which is added below without a mark.
    for (int i = 0; i < 11; ++i) out += "% " + oldBlock[i];
    return out + "\n";
}

// What six Escapes make.
const std::string emptyBlock =
    "User        1\nName        \nAddress     \nRoute-To    \nAreaFixPwd  \nPktPwd      \n"
    "Highbit      \nComment     Default\nArealist    cv.lst\nPackType    \nReplyAddr   \n\n";

// The upper end is left out: numbered(0, 2) gives L0 and L1.
std::string numbered(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += "L" + std::to_string(i) + "\n";
    return out;
}

}  // namespace

TEST(InstallWizardFlow, FromTheStartChoiceToTheFarewell) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    // A leading key for the splash; the start window ignores it if there is none.
    const RunResult result = runWholeProgram(keys(
        {" ", key::right, key::enter, "Piet Puk", key::enter, "2:280/1208.42", key::enter, "AFIX42",
         key::enter, "PKT42", key::enter, "piet@example.nl", key::enter, "RAR", key::enter, " "}));
    // Keys left wanting would mean that the road asked for more than the six answers and the
    // farewell key.
    ASSERT_FALSE(result.keysRanOut);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("cv.cfg"), fixture("wizard_sample_cv.cfg"));
    EXPECT_EQ(dir.read("backup.cfg"), fixture("sample"));
}

TEST(InstallWizardScreen, HelpRowsSeparatorAndMaskedPasswords) {
    {
        // With no keys at all the run stops at the first prompt and leaves it on the screen. The
        // braces end this Wizard before the next one starts.
        Wizard wizard(fixture("sample"), {});
        ASSERT_FALSE(wizard.run());
        EXPECT_EQ(screenRow(24), std::string(80, '_'));
        // 47 characters of help and 33 blanks fill the row of 80, so leftovers of a longer text
        // would show.
        EXPECT_EQ(screenRow(25),
                  "Please type in your name here and press Enter.." + std::string(33, ' '));
        for (int x = 1; x <= 80; ++x) {
            EXPECT_EQ(cellAttribute(x, 24), 0x03) << x;
            EXPECT_EQ(cellAttribute(x, 25), 0x0F) << x;
        }
        EXPECT_EQ(screenRow(screenY(3), screenX(3), screenX(26)), "Please Enter Your Name: ");
        EXPECT_EQ(screenRow(screenY(3), screenX(33), screenX(35)), "▒▒▒");
    }
    {
        Wizard wizard(fixture("sample"), keys({"Piet", key::enter}));
        ASSERT_FALSE(wizard.run());
        EXPECT_EQ(screenRow(25).substr(0, 58),
                  "Your boss (sysop) will tell you your fidonet address, e.g ");
        EXPECT_EQ(screenRow(24), std::string(80, '_'));
    }
    {
        // Name and address are left empty, the first password is confirmed and the second is still
        // being typed when the script ends.
        Wizard wizard(fixture("sample"), keys({key::enter, key::enter, "AFIX", key::enter, "PK"}));
        ASSERT_FALSE(wizard.run());
        // The confirmed field shows a blank after its stars, whereas the open one in the next row
        // still shows the fill character.
        EXPECT_EQ(screenRow(screenY(5), screenX(33), screenX(37)), "**** ");
        EXPECT_EQ(screenRow(screenY(6), screenX(33), screenX(35)), "**▒");
        for (int y = 1; y <= 25; ++y) {
            EXPECT_EQ(screenRow(y).find("AFIX"), std::string::npos) << y;
            // Unmasked typing in the open field would show as PK followed by the fill character.
            EXPECT_EQ(screenRow(y).find("PK▒"), std::string::npos) << y;
        }
    }
    Wizard wizard(fixture("sample"), withFarewellKey(allEscape));
    ASSERT_TRUE(wizard.run());
    for (int y : {24, 25}) {
        // Both help rows must be gone at the end, and row 24 must have changed from attribute 0x03
        // to 0x0F.
        EXPECT_EQ(screenRow(y), std::string(80, ' ')) << y;
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(cellAttribute(x, y), 0x0F) << x;
    }
}

TEST(InstallWizardValues, AnswersBecomeTheNewBlock) {
    struct Case {
        const char* what;
        std::vector<int> script;
        std::string block;
    };
    // Each script holds six answers. Route-To is the address up to its first point, so 1:2/3.4.5
    // gives 1:2/3, and an address without a point is taken whole.
    const Case cases[] = {
        {"every prompt left with Escape", allEscape, emptyBlock},
        {"escape after typing keeps the input empty",
         keys({"Ann", key::escape, "2:2/3.4", key::escape, key::escape, key::escape, key::escape,
               "LH", key::escape}),
         emptyBlock},
        {"address without point, two-letter packer, empty passwords",
         keys({"Ann", key::enter, "2:2/3", key::enter, key::enter, key::enter, key::enter, "LH",
               key::enter}),
         "User        1\nName        Ann\nAddress     2:2/3\nRoute-To    2:2/3\nAreaFixPwd  \n"
         "PktPwd      \nHighbit      \nComment     Default\nArealist    cv.lst\nPackType    LH\n"
         "ReplyAddr   \n\n"},
        {"route stops at the first point",
         keys({key::enter, "1:2/3.4.5", key::enter, "a", key::enter, "b", key::enter, "x@y.z",
               key::enter, "ARJ", key::enter}),
         "User        1\nName        \nAddress     1:2/3.4.5\nRoute-To    1:2/3\nAreaFixPwd  a\n"
         "PktPwd      b\nHighbit      \nComment     Default\nArealist    cv.lst\nPackType    ARJ\n"
         "ReplyAddr   x@y.z\n\n"},
    };
    for (const auto& c : cases) {
        Wizard wizard(crlf(oldBlockText()), withFarewellKey(c.script));
        ASSERT_TRUE(wizard.run()) << c.what;
        EXPECT_EQ(newUserPending, 1);
        EXPECT_EQ(wizard.dir.read("cv.cfg"), crlf(c.block + oldBlockCommented())) << c.what;
    }
}

// The new block goes in two lines above the first uncommented User line, or at the top if fewer
// stand there. Those lines and the old block get the mark: with L0 to L19 in front, L18 and L19
// are marked and L0 to L17 stay. A later block is left alone.
TEST(InstallWizardFile, FirstBlockWhereverItStands) {
    const std::string s147(147, 'x'), s148(148, 'y'), s200(200, 'z');
    struct Case {
        const char* what;
        std::string config;
        std::string saved;
    };
    const Case cases[] = {
        {"two lines before the block, at index 20",
         numbered(0, 20) + oldBlockText() + "After\n" + oldBlockText(),
         numbered(0, 18) + emptyBlock + "% L18\n% L19\n" + oldBlockCommented() + "After\n" +
             oldBlockText()},
        {"block at the top", oldBlockText() + "After\n",
         emptyBlock + oldBlockCommented() + "After\n"},
        {"one line before the block", "Top\n" + oldBlockText(),
         emptyBlock + "% Top\n" + oldBlockCommented()},
        {"commented blocks do not count", "% User        9\n" + numbered(0, 2) + oldBlockText(),
         "% User        9\n" + emptyBlock + "% L0\n% L1\n" + oldBlockCommented()},
        {"no block: nothing commented, new block last", "A\nB\n", "A\nB\n" + emptyBlock},
        {"no block and no newline at the end", "A\nB", "A\nB\n" + emptyBlock},
        {"block cut off at the end", "A\nB\nUser        1\nName        X\n",
         emptyBlock + "% A\n% B\n% User        1\n% Name        X\n"},
        // A line that fills its entry grows by one for the mark: nothing of it
        // is lost, and every line takes "% ", a comment too.
        {"lines too long for their entry with the mark", s147 + "\n" + s148 + "\n" + oldBlockText(),
         emptyBlock + "% " + s147 + "\n% " + s148 + "\n" + oldBlockCommented()},
        {"full comment line", "%" + s147 + "\nL\n" + oldBlockText(),
         emptyBlock + "% %" + s147 + "\n% L\n" + oldBlockCommented()},
        // A line longer than one entry is marked once and loses nothing.
        {"line of 200 characters", "X\nL\n" + s200 + "\n" + oldBlockText(),
         "X\n" + emptyBlock + "% L\n% " + s200 + "\n" + oldBlockCommented()},
    };
    for (const auto& c : cases) {
        Wizard wizard(crlf(c.config), withFarewellKey(allEscape));
        ASSERT_TRUE(wizard.run()) << c.what;
        EXPECT_EQ(wizard.dir.read("cv.cfg"), crlf(c.saved)) << c.what;
        EXPECT_EQ(wizard.dir.read("backup.cfg"), crlf(c.config)) << c.what;
    }
}

TEST(InstallWizardFailure, NoWindowEndsTheRunWithTheFileUntouched) {
    Wizard wizard(fixture("sample"), keys({" "}));
    // Set after the constructor, so that the failure meets the wizard's run and not the loading of
    // the configuration.
    failNextAllocations(1);
    // Stays -1 if no ProgramEnd arrives, which the check for status 1 then reports.
    int status = -1;
    try {
        wizard.run();
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(wizard.dir.read("cv.cfg"), fixture("sample"));
    EXPECT_FALSE(wizard.dir.exists("backup.cfg"));
}
