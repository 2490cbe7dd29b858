#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

// The editor's window stands at (1, 5): its row y is screen row y + 4.
constexpr int editorRow(int y) {
    return y + 4;
}

struct Editor {
    Editor(std::string_view config, std::vector<int> script) {
        dir.write("cv.cfg", config);
        backend = &startHeadless(std::move(script));
        EXPECT_EQ(loadConfig(), 1);
    }
    // Runs the editor; false when it was still waiting for a key at the
    // script's end (the screen then shows that moment).
    bool run() { return !keysRanOut(editUsers); }
    std::string savedConfig() {
        saveConfig(takePendingUserBlock());
        return dir.read("cv.cfg");
    }
    ScratchDir dir;
    HeadlessBackend* backend = nullptr;
};

// Makes the next window allocation fail once the given key has been read.
class FailAfterKey : public HeadlessBackend {
  public:
    FailAfterKey(std::vector<int> script, int keyNumber)
        : HeadlessBackend(std::move(script)), failAt_(keyNumber) {}
    KeyInput nextKey() override {
        const KeyInput key = HeadlessBackend::nextKey();
        if (++read_ == failAt_) failNextAllocations(1);
        return key;
    }

  private:
    int failAt_;
    int read_ = 0;
};

// Gives the status carried by a ProgramEnd, or -1 when run returns normally, so an expected 1 also
// proves that the program ended.
int endStatus(const std::function<void()>& run) {
    try {
        run();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

// Builds a whole block of twelve lines: the User line, ten values in column 13 and an empty line.
// The number also goes into the address, so block 10 has 2:2/2.10.
std::string block(int number, const std::string& name) {
    return "User        " + std::to_string(number) + "\nName        " + name +
           "\nAddress     2:2/2." + std::to_string(number) +
           "\nRoute-To    2:2/2\nAreaFixPwd  AF\nPktPwd      PK\nHighbit     0\n"
           "Comment     Home\nArealist    cv.lst\nPackType    ZIP\nReplyAddr   r@x.y\n\n";
}

// An untouched new user as saved, without its User line. The Name line is 13 characters long with
// its newline, which the main menu test cuts off.
const std::string newDefaultsBlock =
    "Name        \nAddress     \nRoute-To    \nAreaFixPwd  \nPktPwd      \nHighbit     \n"
    "Comment     Default\nArealist    cv.lst\nPackType    ZIP\nReplyAddr   \n\n";

}  // namespace

TEST(UserEditorAdd, NewUserIsNumberedByCountAndSavedAfterTheLastBlock) {
    // Numbers 10 and 20 tell a count from a maximum: two blocks make the new user 3, where the
    // highest number plus one would be 21.
    const std::string config =
        crlf("Top\n" + block(10, "Ten") + block(20, "Twenty") + "Swap  Yes\n");
    Editor editor(config, keys({key::enter, key::escape}));
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(newUserPending, 1);
    EXPECT_EQ(currentUser.userNumber, 3);
    EXPECT_EQ(editor.savedConfig(), crlf("Top\n" + block(10, "Ten") + block(20, "Twenty") +
                                         "User        3\n" + newDefaultsBlock + "Swap  Yes\n"));
}

TEST(UserEditorAdd, TypedValuesBecomeThePendingUserAndPasswordsShowAsStars) {
    // Enter picks Add, the next one opens Name, and three downs pass Address and Route-To to reach
    // AreaFixPwd. The script stops with the password field still open.
    const auto script = keys({key::enter, key::enter, "Piet", key::enter, key::down, key::down,
                              key::down, key::enter, "s3cr"});
    {
        Editor editor(fixture("sample"), script);
        ASSERT_FALSE(editor.run());
        EXPECT_EQ(screenRow(editorRow(4), 20, 24), "Piet ");
        EXPECT_EQ(screenRow(editorRow(7), 20, 24), "****▒");
        for (int y = 1; y <= 25; ++y) EXPECT_EQ(screenRow(y).find("s3cr"), std::string::npos);
    }
    auto whole = script;
    for (int k : keys({key::enter, key::escape})) whole.push_back(k);
    Editor editor(fixture("sample"), whole);
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(currentUser.name.view(), "Piet\n");
    EXPECT_EQ(currentUser.areaFixPwd.view(), "s3cr\n");
    EXPECT_EQ(currentUser.userNumber, 4);
    EXPECT_EQ(newUserIndex, 61);  // just after the third block's empty line
}

TEST(UserEditorAdd, WithoutBlocksTheNewOneGoesAtTheEnd) {
    std::string config;
    // Fourteen lines are more than one block's twelve, so a block placed twelve lines from the top
    // would land before the last two and fail the comparison.
    for (int i = 0; i < 14; ++i) config += "Line " + std::to_string(i) + "\n";
    Editor editor(crlf(config), keys({key::enter, key::escape}));
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(currentUser.userNumber, 1);
    EXPECT_EQ(editor.savedConfig(), crlf(config + "User        1\n" + newDefaultsBlock));
}

TEST(UserEditorEdit, OnlyDigitsOfExistingBlocksChooseAndTheBlockIsRewritten) {
    {
        Editor editor(fixture("sample"), keys({key::right, key::enter}));
        ASSERT_FALSE(editor.run());
        EXPECT_EQ(screenRow(7, 23, 41), "There are 3 Users, ");
        EXPECT_EQ(screenRow(8, 23, 52), "Which one do you want to edit?");
    }
    // With three blocks, 0, 4, the letter, Escape, F1 and Up are passed over, and 2 is the first
    // key that chooses. The X goes behind the existing name.
    Editor editor(fixture("sample"),
                  keys({key::right, key::enter, "04a", key::escape, key::f(1), key::up, "2",
                        key::enter, "X", key::enter, key::escape}));
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(editor.backend->keysLeft(), 0u);
    std::string expected = fixture("sample");
    const std::string jan = "Name        Jan de Vries\r\n";
    expected.replace(expected.find(jan), jan.size(), "Name        Jan de VriesX\r\n");
    EXPECT_EQ(editor.savedConfig(), expected);
}

// The new block goes twelve lines past the last "User" line: a long Name
// and Comment count one line each, so the old block stays whole.
TEST(UserEditorAdd, NewBlockAfterALastBlockWithLongLines) {
    const std::string config = fixture("user_long_lines.cfg");
    Editor editor(config, keys({key::enter, key::escape}));
    ASSERT_TRUE(editor.run());
    const std::string saved = editor.savedConfig();
    const std::size_t swap = config.find("Swap");
    EXPECT_EQ(saved, config.substr(0, swap) + crlf("User        2\n" + newDefaultsBlock) +
                         config.substr(swap));

    // The next run reads the old block whole.
    Editor again(saved, keys({key::right, key::enter, "1"}));
    ASSERT_FALSE(again.run());
    // ReplyAddr is the tenth value, so it shows correctly only if each long line counts once. Name
    // is cut to its 30 characters, columns 20 to 49.
    EXPECT_EQ(screenRow(editorRow(13), 20, 35), "jan@example.org ");
    EXPECT_EQ(screenRow(editorRow(4), 20, 49), "Jan de Vries, who writes his n");
}

// A scheme line made active by F6 passes the block test; viewing that
// "block" must not overwrite the Colors lines after it.
TEST(UserEditorEdit, ViewingAFalseBlockChangesNothing) {
    // The scheme name holds "User " with its blank. Once the colour editor turns the leading %
    // into a blank, this line counts as block 1, and the scheme lines below it stand where its
    // values would be.
    std::string config = "%Colors 7 1 2 3 4 5 6 8 9 10 User scheme\n";
    for (int n = 1; n <= 11; ++n)
        config += "%Colors 1 2 3 4 5 6 7 8 9 " + std::to_string(n) + " Scheme\n";
    config += "Colors 1 2 3 4 5 6 7 8 9 10 Active\n";
    Editor editor(crlf(config),
                  keys({key::enter, key::escape, key::right, key::enter, "1", key::escape}));
    // Both editors read the same script: Enter and Escape are for this one, the rest for the user
    // editor.
    runColourEditor();
    ASSERT_TRUE(editor.run());
    std::string expected = config;
    // Activating the scheme blanks its % and puts one before the scheme that was active. The user
    // editor must add no third change.
    expected[0] = ' ';
    expected.replace(expected.find("Colors 1 2 3 4 5 6 7 8 9 10 Active"), 0, "%");
    EXPECT_EQ(editor.savedConfig(), crlf(expected));
}

TEST(UserEditorEdit, TenthBlockIsColonAndScanCodesAreNoDigits) {
    std::string config;
    for (int n = 1; n <= 11; ++n) config += block(n, "Person" + std::to_string(n));
    // F1 arrives as 0 then 59, the code of ';', which would name the 11th.
    Editor editor(crlf(config), keys({key::right, key::enter, key::f(1), ":"}));
    ASSERT_FALSE(editor.run());
    // A choice is the key's code less that of '0', so ':' gives 58 - 48 = 10. Taken the same way,
    // the 59 of F1 would give 11 and show Person11.
    EXPECT_EQ(screenRow(editorRow(4), 20, 28), "Person10 ");
}

// Viewing a block changes nothing; a value accepted with Enter is written in
// the 12-column form, read as it stands after the label's blanks.
TEST(UserEditorEdit, OnlyAcceptedValuesAreRewrittenInTwelveColumnForm) {
    {
        Editor editor(fixture("user_quirks.cfg"), keys({key::right, key::enter, "1", key::escape}));
        ASSERT_TRUE(editor.run());
        EXPECT_EQ(editor.savedConfig(), fixture("user_quirks.cfg"));
    }
    {
        // Enter on every value as it was shown accepts none of them.
        std::vector<int> script = keys({key::right, key::enter, "1"});
        // One round for each of the ten values; the last down finds the bar on ReplyAddr already
        // and leaves it there.
        for (int row = 0; row < 10; ++row)
            script.insert(script.end(), {key::enter, key::enter, key::down});
        script.push_back(key::escape);
        Editor editor(fixture("user_quirks.cfg"), script);
        ASSERT_TRUE(editor.run());
        EXPECT_EQ(editor.savedConfig(), fixture("user_quirks.cfg"));
    }
    // An X added to every value: each line in the 12-column form, but
    // PackType, whose field is full and takes no X.
    std::vector<int> script = keys({key::right, key::enter, "1"});
    for (int row = 0; row < 10; ++row)
        script.insert(script.end(), {key::enter, 'X', key::enter, key::down});
    script.push_back(key::escape);
    Editor editor(fixture("user_quirks.cfg"), script);
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(editor.savedConfig(), fixture("user_quirks_saved.cfg"));
}

TEST(UserEditorEdit, WithoutBlocksTheUserIsToldAndNothingChanges) {
    // The leading % makes the User line a comment, so no block is found. The blank answers the
    // alert.
    Editor editor(crlf("% User 1 is gone\nSwap  Yes\n"), keys({key::right, key::enter, " "}));
    screenCells[0] = 'M';
    ASSERT_TRUE(editor.run());
    EXPECT_EQ(editor.backend->keysLeft(), 0u);
    EXPECT_EQ(screenRow(1, 1, 1), "M");  // the alert gave the top row back
    EXPECT_EQ(newUserPending, 0);
    EXPECT_EQ(editor.savedConfig(), crlf("% User 1 is gone\nSwap  Yes\n"));
}

TEST(UserEditorEdit, SecondVisitAfterAnAddGoesStraightToTheSelection) {
    Editor editor(fixture("sample"), keys({key::enter, key::escape}));
    ASSERT_TRUE(editor.run());
    // If the Add or Edit choice came up again, the selection text would not appear. If the pending
    // user were counted, that text would say 4 Users.
    editor.backend->addKeys(keys({"4"}));
    ASSERT_FALSE(editor.run());
    // The pending user is not counted, and '4' does not choose it.
    EXPECT_EQ(screenRow(7, 23, 41), "There are 3 Users, ");
}

TEST(UserEditorScreen, LabelsValuesBarAndMaskedPasswords) {
    Editor editor(fixture("sample"), keys({key::right, key::enter, "1"}));
    ASSERT_FALSE(editor.run());
    // Labels take columns 4 to 19 and values start at 20. Passwords show one star for each
    // character.
    const std::pair<int, const char*> rows[] = {
        {3, "User                                  "},
        {4, "Name            Sample Point          "},
        {5, "Address         2:280/1208.99         "},
        {6, "Route-To        2:280/1208            "},
        {7, "AreaFixPwd      ******                "},
        {8, "PktPwd          *****                 "},
        {9, "Highbit         1                     "},
        {13, "ReplyAddr       sample@example.net    "},
    };
    for (const auto& [y, text] : rows) EXPECT_EQ(screenRow(editorRow(y), 4, 41), text) << y;
    // The bar covers ten columns in white on light grey; column 14 is back to the window's white
    // on blue.
    for (int x = 4; x <= 13; ++x) EXPECT_EQ(cellAttribute(x, editorRow(4)), 0x7F) << x;
    EXPECT_EQ(cellAttribute(14, editorRow(4)), 0x1F);
}

TEST(UserEditorScreen, PasswordBeingEditedShowsAsStars) {
    Editor editor(fixture("sample"), keys({key::right, key::enter, "1", key::down, key::down,
                                           key::down, key::enter, "Z"}));
    ASSERT_FALSE(editor.run());
    EXPECT_EQ(screenRow(editorRow(7), 20, 27), "*******▒");
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(screenRow(y).find("SECRET"), std::string::npos);
}

TEST(UserEditorScreen, BarStopsAtNameAndReplyAddr) {
    // Starts a new Add for each list of moves and returns a copy of the screen. ASSERT can't be
    // used in a lambda that returns a value.
    auto screenAfter = [](std::vector<int> moves) {
        auto script = keys({key::enter});
        script.insert(script.end(), moves.begin(), moves.end());
        Editor editor(fixture("sample"), script);
        EXPECT_FALSE(editor.run());
        return screenCells;
    };
    // Name is on row 4 and ReplyAddr on row 13, so nine downs reach the last row and a tenth must
    // change nothing.
    const std::vector<int> nineDown(9, key::down);
    std::vector<int> tenDown = nineDown;
    tenDown.push_back(key::down);
    EXPECT_EQ(screenAfter({}), screenAfter({key::up}));
    const ScreenImage atReplyAddr = screenAfter(nineDown);
    EXPECT_EQ(atReplyAddr, screenAfter(tenDown));
    EXPECT_EQ(imageRow(atReplyAddr, editorRow(13), 4, 18), "ReplyAddr      ");
    for (int x = 4; x <= 13; ++x) EXPECT_EQ(imageAttribute(atReplyAddr, x, editorRow(13)), 0x7F);
    for (int x = 4; x <= 18; ++x) EXPECT_EQ(imageAttribute(atReplyAddr, x, editorRow(4)), 0x1F);
    EXPECT_EQ(imageRow(atReplyAddr, editorRow(4), 4, 18), "Name           ");
}

TEST(UserEditorFailure, WindowsThatCannotBeMade) {
    {
        Editor editor(fixture("sample"), keys({" "}));
        failNextAllocations(1);
        EXPECT_EQ(endStatus([&] { editor.run(); }), 1);
        EXPECT_EQ(screenRow(1, 1, 26), "error 1 - Memory alloation");
    }
    {
        Editor editor(fixture("sample"), {});
        // Replaces the backend started by the constructor, so editor.backend must not be used
        // after this. The failure is armed once Enter has picked Add.
        installBackend(std::make_unique<FailAfterKey>(keys({key::enter, " "}), 1));
        EXPECT_EQ(endStatus([&] { editor.run(); }), 1);
        EXPECT_EQ(screenRow(1, 1, 23), "Memmory Allocaton Error");
    }
    {
        // The selection window: the user is told and nothing changes.
        Editor editor(fixture("sample"), {});
        // Right and Enter are read before the failure is armed. This one isn't fatal: the blank
        // answers the alert and run() returns.
        installBackend(std::make_unique<FailAfterKey>(keys({key::right, key::enter, " "}), 2));
        EXPECT_TRUE(editor.run());
        EXPECT_EQ(newUserPending, 0);
        EXPECT_EQ(editor.savedConfig(), fixture("sample"));
    }
}

TEST(UserEditorFlow, AddThenEditFromTheMainMenuAndSave) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    // A leading key for the splash; the start window ignores it if there is none.
    const RunResult result = runWholeProgram(keys({" ",
                                                   key::enter,
                                                   key::f(4),
                                                   key::enter,
                                                   key::enter,
                                                   "Nieuw",
                                                   key::enter,
                                                   key::escape,
                                                   key::f(4),
                                                   "1",
                                                   key::enter,
                                                   key::backspace,
                                                   key::backspace,
                                                   key::backspace,
                                                   key::backspace,
                                                   key::backspace,
                                                   "Punt",
                                                   key::enter,
                                                   key::escape,
                                                   key::escape}));
    // The first F4 adds Nieuw. The second goes straight to the selection, where 1 opens the old
    // block and five backspaces remove "Point" before "Punt" is typed. Keys running out would mean
    // that some step asked for more of them than planned.
    ASSERT_FALSE(result.keysRanOut);
    EXPECT_EQ(result.status, 0);
    std::string expected = fixture("sample");
    const std::string sample = "Name        Sample Point\r\n";
    expected.replace(expected.find(sample), sample.size(), "Name        Sample Punt\r\n");
    const std::string kludges = "% ---- Kludge lines";
    // The typed name replaces the empty Name line that substr(13) drops. The position is looked up
    // after the replacement above, which made the text one character shorter.
    expected.insert(expected.find(kludges),
                    crlf("User        4\nName        Nieuw\n" + newDefaultsBlock.substr(13)));
    EXPECT_EQ(dir.read("cv.cfg"), expected);
    EXPECT_EQ(dir.read("backup.cfg"), fixture("sample"));
}
