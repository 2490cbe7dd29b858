#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/editors.h"
#include "tests/test_support.h"
#include "ui/window.h"

namespace {

// Loads the configuration text and runs one editor over the script.
struct EditorRun {
    // Starting the backend resets the program state, so it has to come before the load. The screen
    // is copied after the load, which makes `before` exactly what the editor found. The script has
    // to carry the editor to its end, because the results are read once it has returned.
    EditorRun(const std::string& config, void (*editor)(), std::vector<int> script) {
        backend = &startSeeing(std::move(script));
        dir.write("cv.cfg", config);
        loadConfig();
        before = screenCells;
        editor();
    }
    // Renders the table in memory and reads nothing back from disk, so it shows the editor's
    // effect without a save.
    std::string saved() const { return renderConfig(configLines, false, 0); }

    // Created before the constructor's body runs, which makes it the current directory by the time
    // cv.cfg is loaded.
    ScratchDir dir;
    // Owned by the console it is installed in, not by this struct, so the pointer is good until
    // another backend is installed.
    SeenAtKeys* backend = nullptr;
    ScreenImage before{};
};

// Read once, before a test moves into its scratch directory. It already has CR LF line ends, so it
// is compared without crlf().
const std::string sample = fixture("sample");
const std::string firstMood = "Mood Happy as a clam\r\n";
// The mood editor puts this line in the first slot once its list opens, even if the user leaves at
// once.
const std::string forcedMood = "Mood I Love VNS 1.01\r\n";

// Where each editor's list stands on the screen.
struct Layout {
    const char* name;
    void (*editor)();
    int listX, firstRow, lastRow;  // absolute
    // Widths in cells from listX: the grey bar on opening, the grey bar after it has moved, and
    // the stretch expected in blue on a row the bar has left. For moods these are 24, 25 and 30.
    int openingBar, movedBar, leftBehind;
    int captionX;
    const char* caption;
    const char* firstSlot;
    const char* secondSlot;
};
const Layout layouts[] = {
    {"moods", runMoodEditor, 24, 3, 22, 24, 25, 30, 25, "| Moods -- Varnoset  |", "I Love VNS 1.01",
     "Tired but content"},
    {"origins", runOriginEditor, 6, 3, 22, 62, 62, 67, 27, "| Origins -- Varnoset  |",
     "Point of view (2:280/1208.99)", "Sent from a quiet corner of the net"},
    {"shift keys", runShiftKeyEditor, 3, 8, 17, 76, 76, 76, 27, "| Shift Keys -- Varnoset  |",
     "ShiftF1  Hello there,", "ShiftF2  Best regards,"},
};

// The high half of an attribute byte is the background and the low half the foreground, so 0x7F is
// white (15) on light grey (7). A grey cell with another foreground does not count.
bool onGrey(const ScreenImage& image, int x, int y) {
    return imageAttribute(image, x, y) == 0x7F;
}

// Counts rightwards and stops at the first cell off the bar or at the screen's edge. A row without
// the bar gives 0, which the tests use to show that the bar has left.
int greyRun(const ScreenImage& image, int fromX, int y) {
    int n = 0;
    while (fromX + n <= screenColumns && onGrey(image, fromX + n, y)) ++n;
    return n;
}

}  // namespace

TEST(SlotListEditors, OpenAndEscapeWritesEveryLineBack) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        EditorRun run(sample, l.editor, {key::escape});
        // Opening and leaving changes nothing for origins and shift keys, but for moods the first
        // line is already the forced one.
        const std::string expected =
            l.editor == runMoodEditor ? replaced(sample, firstMood, forcedMood) : sample;
        EXPECT_EQ(run.saved(), expected);
        EXPECT_TRUE(screenCells == run.before) << "closing gives the screen back";

        // Picture 0 is taken at the first key read, before Escape acts, so it shows the list as it
        // opened.
        const ScreenImage& shown = run.backend->seen.at(0);
        // The caption stands two rows above the first slot: row 1 for the lists that start on row
        // 3, row 6 for the shift keys.
        const int captionRow = l.firstRow - 2;
        // imageRow includes both end columns, hence the - 1: the moods caption has 22 characters
        // and runs from column 25 to 46.
        EXPECT_EQ(imageRow(shown, captionRow, l.captionX,
                           l.captionX + static_cast<int>(std::string(l.caption).size()) - 1),
                  l.caption);
        EXPECT_EQ(greyRun(shown, l.listX, l.firstRow), l.openingBar) << "the bar on opening";
        EXPECT_EQ(imageAttribute(shown, l.listX, l.firstRow) & 0x0F, 15) << "white on the bar";
        int row = l.firstRow;
        for (const std::string slot : {l.firstSlot, l.secondSlot}) {
            EXPECT_EQ(imageRow(shown, row, l.listX, l.listX + static_cast<int>(slot.size()) - 1),
                      slot);
            ++row;
        }
    }
}

TEST(SlotListEditors, BarStopsAtBothEndsAndPagesToThem) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // Each picture is taken before its key acts, so seen[i] shows the effect of key i - 1:
        // seen[2] is the screen after the first PgDn. The second PgDn leaves the bar at the bottom
        // for the check of highlightRow after the editor has closed.
        EditorRun run(sample, l.editor,
                      {key::up, key::pageDown, key::down, key::pageUp, key::pageDown, key::escape});
        const auto& seen = run.backend->seen;
        // The checks below index into the pictures, so a wrong count has to stop the test here.
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_TRUE(seen[1] == seen[0]) << "Up on the first row does nothing";
        EXPECT_EQ(greyRun(seen[2], l.listX, l.lastRow), l.movedBar) << "PgDn: the last row";
        EXPECT_EQ(greyRun(seen[2], l.listX, l.firstRow), 0);
        for (int x = l.listX; x < l.listX + l.leftBehind; ++x)
            EXPECT_EQ(imageAttribute(seen[2], x, l.firstRow), 0x1F) << "left behind on blue, " << x;
        EXPECT_TRUE(seen[3] == seen[2]) << "Down on the last row does nothing";
        EXPECT_EQ(greyRun(seen[4], l.listX, l.firstRow), l.movedBar) << "PgUp: the first row";
        EXPECT_EQ(greyRun(seen[4], l.listX, l.lastRow), 0);
        // highlightRow counts the first slot as 3 wherever the list stands on the screen. Moods in
        // rows 3 to 22 end at 22, while the shift keys in rows 8 to 17 end at 12.
        EXPECT_EQ(highlightRow, l.lastRow - l.firstRow + 3);
    }
}

TEST(SlotListEditors, MoodFieldCases) {
    const std::string second = "Mood Tired but content\r\n";
    struct Case {
        const char* name;
        std::vector<int> script;
        std::string line;
    };
    // The scripts work on the second slot because the first is overwritten on opening. "Tired but
    // content" has 17 characters, so 17 Backspaces empty the field before the typing starts.
    // Abandoning takes two Escapes, one for the field and one for the editor.
    const Case cases[] = {
        {"typed to the full width of 26, the 27th ignored",
         concat({{key::down, key::enter},
                 backspaces(17),
                 keys({"abcdefghijklmnopqrstuvwxyz0", key::enter, key::escape})}),
         "Mood abcdefghijklmnopqrstuvwxyz\r\n"},
        {"Enter at once keeps the text", {key::down, key::enter, key::enter, key::escape}, second},
        {"the field abandoned", keys({key::down, key::enter, "zz", key::escape, key::escape}),
         second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun run(sample, runMoodEditor, c.script);
        // With no key left over, the editor has read the whole script and did not return early.
        EXPECT_EQ(run.backend->keysLeft(), 0u);
        EXPECT_EQ(run.saved(), replaced(replaced(sample, firstMood, forcedMood), second, c.line));
    }
}

// One edit in each editor, from the splash to the menu's save.
TEST(SlotListEditors, EditsReachTheFileAtTheMenusEscape) {
    ScratchDir dir;
    dir.write("cv.cfg", sample);
    // The "x" gets past the splash. Each count of Backspaces fits the text it removes: 15 for
    // "Drinking coffee", 14 for "social network" and 6 for "there,". The first Escape after each
    // edit closes that editor, and the extra one at the end is the menu's.
    const std::vector<int> script = concat({
        keys({"x", key::enter, key::f(1), key::down, key::down, key::enter}),
        backspaces(15),
        keys({"Coffee time", key::enter, key::escape, key::f(2), key::pageDown, key::enter}),
        backspaces(14),
        keys({"echo mail", key::enter, key::escape, key::f(3), key::enter}),
        backspaces(6),
        keys({"friend,", key::enter, key::escape, key::escape}),
    });
    const RunResult result = runWholeProgram(script);
    // A run that stopped for lack of keys never reached the save, so comparing files would tell
    // nothing.
    ASSERT_FALSE(result.keysRanOut);
    EXPECT_EQ(result.status, 0);
    // The forced first mood reaches the file as well, although the script edits the third one.
    std::string expected = replaced(sample, firstMood, forcedMood);
    expected = replaced(expected, "Mood Drinking coffee\r\n", "Mood Coffee time\r\n");
    expected = replaced(expected, "Origin Fidonet: the original social network\r\n",
                        "Origin Fidonet: the original echo mail\r\n");
    expected = replaced(expected, "ShiftF1  Hello there,\r\n", "ShiftF1  Hello friend,\r\n");
    EXPECT_EQ(dir.read("cv.cfg"), expected);
    // The backup holds the bytes of the file as they were before this run's edits.
    EXPECT_EQ(dir.read("backup.cfg"), sample);
}

// Inside the block only the editor's own lines are listed and written; the
// others, and everything past the block, stay as they were.
TEST(SlotListEditors, ForeignLinesInsideTheBlockAreLeftAlone) {
    const std::string config = fixture("slot_foreign_lines.cfg");
    EditorRun run(config, runMoodEditor, {key::pageDown, key::escape});
    // The fixture has bare LF line ends and is written that way, yet the rendered table has CR LF,
    // so the expectation goes through crlf() first.
    std::string expected = replaced(crlf(config), "Mood First\r\n", forcedMood);
    EXPECT_EQ(run.saved(), expected);
    // Slots count from 3, so a bar on the last one at 19 means 19 - 3 + 1 = 17 slots.
    EXPECT_EQ(highlightRow, 19) << "seventeen slots listed";

    const ScreenImage& shown = run.backend->seen.at(0);
    // A slot shows the line without its "Mood" keyword; a comment mark or other text in front of
    // the keyword stays visible.
    const char* rows[] = {"I Love VNS 1.01", "Second",        "Third",
                          "% Commented",     "xx Further in", "01234567890123456789012345",
                          "Line 10"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(imageRow(shown, 3 + i, 24, 23 + static_cast<int>(std::string(rows[i]).size())),
                  rows[i]);
    // Row 8 is the sixth slot. Its 26 digits fill columns 24 to 49, so the rest of the slot up to
    // 53 has to be blank.
    EXPECT_EQ(imageRow(shown, 8, 50, 53), "    ") << "the long line is cut to its slot";
    // Seventeen slots from row 3 end on row 19, so row 20 is the first empty one.
    EXPECT_EQ(imageRow(shown, 20, 22, 53), std::string(32, ' '));
}

TEST(SlotListEditors, LineLongerThanItsSlotChangesOnlyWhenRetyped) {
    struct Case {
        const char* name;
        const char* fixtureName;
        void (*editor)();
        std::vector<int> script;
        std::string from, to;
    };
    const std::string shiftF2 =
        "ShiftF2  "
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc";
    const Case cases[] = {
        {"mood, retyped", "slot_foreign_lines.cfg", runMoodEditor,
         keys({key::down, key::down, key::down, key::down, key::down, key::enter, key::backspace,
               key::backspace, "Z", key::enter, key::escape}),
         "Mood 0123456789012345678901234567890123456789",
         "Mood 01234567890123456789012345678901234567Z"},
        {"mood, field abandoned", "slot_foreign_lines.cfg", runMoodEditor,
         keys({key::down, key::down, key::down, key::down, key::down, key::enter, "Z", key::escape,
               key::escape}),
         "", ""},
        {"shift key, shown and left",
         "slot_long_lines.cfg",
         runShiftKeyEditor,
         {key::down, key::escape},
         "",
         ""},
        // Enter on the text as it was shown accepts nothing: the line stays whole.
        {"shift key, Enter on it as shown",
         "slot_long_lines.cfg",
         runShiftKeyEditor,
         {key::down, key::enter, key::enter, key::escape},
         "",
         ""},
        {"shift key, one character taken off",
         "slot_long_lines.cfg",
         runShiftKeyEditor,
         {key::down, key::enter, key::backspace, key::enter, key::escape},
         shiftF2,
         shiftF2.substr(0, shiftF2.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = fixture(c.fixtureName);
        EditorRun run(config, c.editor, c.script);
        std::string expected = crlf(config);
        if (c.editor == runMoodEditor) expected = replaced(expected, "Mood First\r\n", forcedMood);
        if (!c.from.empty()) expected = replaced(expected, c.from + "\r\n", c.to + "\r\n");
        EXPECT_EQ(run.saved(), expected);
    }
}

// The first shift-key slot is one character longer than its field: it shows
// whole, inside the frame, and Enter keeps it.
TEST(SlotListEditors, ShiftKeyOneLongerThanItsField) {
    const std::string config = fixture("slot_long_lines.cfg");
    // Five keys give five pictures: seen[1] has the field open, seen[2] follows the "x", seen[3]
    // follows the accepting Enter and seen[4] follows PgDn.
    EditorRun run(config, runShiftKeyEditor,
                  keys({key::enter, "x", key::enter, key::pageDown, key::escape}));
    EXPECT_EQ(run.saved(), crlf(config));
    const auto& seen = run.backend->seen;
    ASSERT_EQ(seen.size(), 5u);
    const std::string line(config.substr(config.find("ShiftF1"), 75));
    // Columns 3 to 77 hold all 75 characters; the frame stands at column 79 with a blank on each
    // side, which a longer field would overwrite.
    EXPECT_EQ(imageRow(seen[1], 8, 3, 77), line);
    EXPECT_EQ(imageRow(seen[1], 8, 78, 80), " │ ");
    EXPECT_EQ(imageRow(seen[2], 8, 3, 77), line) << "no room to type";
    EXPECT_EQ(imageRow(seen[3], 8, 78, 80), " │ ");
    // The list starts on row 8, so row 11 is the fourth slot, and PgDn stops there although the
    // list has room for ten.
    EXPECT_EQ(greyRun(seen[4], 3, 11), 76) << "four slots listed: the bar on the fourth";
    const std::string shiftF2 = config.substr(config.find("ShiftF2"), 75);
    // The text is cut after 75 characters, so column 78, the last cell of the bar, stays blank.
    EXPECT_EQ(imageRow(seen[0], 9, 3, 78), shiftF2 + " ") << "the longer line is cut to its slot";
}

TEST(SlotListEditors, BlockCutShortByTheEndOfTheFile) {
    const std::string config = fixture("slot_short_block.cfg");
    {
        EditorRun run(config, runOriginEditor, {key::pageDown, key::escape});
        EXPECT_EQ(run.saved(), crlf(config)) << "the last line keeps its missing newline";
        EXPECT_EQ(highlightRow, 5);
    }
    EditorRun run(
        config, runOriginEditor,
        concat(
            {{key::pageDown, key::enter}, backspaces(5), keys({"Four", key::enter, key::escape})}));
    EXPECT_EQ(run.saved(), replaced(crlf(config), "Origin Three", "Origin Four"))
        << "an accepted last line keeps its missing newline";
}

// With no block to list, the editor says so on the top row and goes back.
TEST(SlotListEditors, NoBlockAlertsAndChangesNothing) {
    struct Case {
        const char* fixtureName;
        void (*editor)();
        const char* message;
    };
    const Case cases[] = {
        {"slot_short_block.cfg", runMoodEditor, "No block of Mood lines in cv.cfg"},
        {"slot_short_block.cfg", runShiftKeyEditor, "No ShiftF1 line in cv.cfg"},
        {"slot_long_lines.cfg", runMoodEditor, "No block of Mood lines in cv.cfg"},
        {"slot_long_lines.cfg", runOriginEditor, "No block of Origin lines in cv.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string config = fixture(c.fixtureName);
        // The single key answers the alert, and the check that none are left shows that the alert
        // waited for it.
        EditorRun run(config, c.editor, {'k'});
        EXPECT_EQ(run.backend->keysLeft(), 0u);
        EXPECT_EQ(run.saved(), crlf(config));
        const std::string message = c.message;
        const ScreenImage& shown = run.backend->seen.at(0);
        EXPECT_EQ(imageRow(shown, 1, 1, static_cast<int>(message.size())), message);
        // Row 1 carries the message, so the comparison with the earlier screen starts at row 2.
        for (int y = 2; y <= screenRows; ++y)
            EXPECT_EQ(imageRow(shown, y, 1, 80), imageRow(run.before, y, 1, 80)) << "row " << y;
        EXPECT_TRUE(screenCells == run.before);
    }
}

TEST(SlotListEditors, NoWindowRecordAlertsAndChangesNothing) {
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // Set up by hand instead of through EditorRun, because the failing allocation has to be
        // armed after the load and before the editor starts.
        ScratchDir dir;
        dir.write("cv.cfg", sample);
        HeadlessBackend& backend = startHeadless({'k'});
        loadConfig();
        const ScreenImage before = screenCells;
        failNextAllocations(1);
        l.editor();
        EXPECT_EQ(backend.keysLeft(), 0u);
        // `presented` still holds the last picture shown to the user, while screenCells has
        // already been put back.
        EXPECT_EQ(imageRow(backend.presented, 1, 1, 23), "Memory allocation error");
        EXPECT_TRUE(screenCells == before);
        // The forced first mood is missing here too: without its window the mood editor leaves the
        // table alone.
        EXPECT_EQ(renderConfig(configLines, false, 0), sample);
    }
}

// Only the lines whose value the user accepted with Enter, and the forced
// first mood, are rewritten; every other line of the block comes back byte
// for byte, whatever it holds. Long lines are one line through every later
// opening of the run.
TEST(SlotListEditors, OnlyAcceptedLinesAreRewrittenAcrossOpenings) {
    const std::string config = fixture("slot_untouched.cfg");
    const std::string longMood = config.substr(config.find("Mood Happy"));
    const std::string longFirstMood = longMood.substr(0, longMood.find('\n') + 1);
    const std::string longOrigin = config.substr(config.find("Origin A first"));
    const std::string longFirstOrigin = longOrigin.substr(0, longOrigin.find('\n') + 1);
    struct Case {
        const char* what;
        std::vector<void (*)()> editors;
        std::vector<int> script;
        std::vector<std::pair<std::string, std::string>> changes;  // LF text
    };
    const Case cases[] = {
        {"Escape at once: only the forced first mood",
         {runMoodEditor},
         keys({key::escape}),
         {{longFirstMood, "Mood I Love VNS 1.01\n"}}},
        {"lines accepted with Enter take the editor's form",
         {runMoodEditor},
         keys({key::down, key::down, key::enter, "!", key::enter, key::down, key::enter, "!",
               key::enter, key::down, key::enter, "x", key::escape, key::escape}),
         {{longFirstMood, "Mood I Love VNS 1.01\n"},
          {"% Mood Gone fishing\n", "Mood % Gone fishing!\n"},
          {"Origin Mood of the day\n", "Mood Origin of the day!\n"}}},
        {"Enter on lines as they were shown changes none of them",
         {runMoodEditor, runOriginEditor},
         keys({key::down, key::down, key::enter, key::enter, key::down, key::enter, key::enter,
               key::escape, key::enter, key::enter, key::escape}),
         {{longFirstMood, "Mood I Love VNS 1.01\n"}}},
        {"the mood editor twice finds the same block",
         {runMoodEditor, runMoodEditor},
         keys({key::escape, key::down, key::enter, key::backspace, "d", key::enter, key::escape}),
         {{longFirstMood, "Mood I Love VNS 1.01\n"},
          {"Mood Tired but content\n", "Mood Tired but contend\n"}}},
        {"the origin editor twice, its long first line retyped in between",
         {runOriginEditor, runOriginEditor},
         keys({key::enter, key::backspace, key::enter, key::escape, key::down, key::enter, "!",
               key::enter, key::escape}),
         {{longFirstOrigin, longFirstOrigin.substr(0, longFirstOrigin.size() - 2) + "\n"},
          {"Origin Second origin\n", "Origin Second origin!\n"}}},
        {"an untouched ShMood line is not taken for the shift keys",
         {runMoodEditor, runShiftKeyEditor},
         keys({key::escape, key::enter, "!", key::enter, key::escape}),
         {{longFirstMood, "Mood I Love VNS 1.01\n"},
          {"ShiftF1  Hello there,\n", "ShiftF1  Hello there,!\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        startHeadless(c.script);
        dir.write("cv.cfg", config);
        ASSERT_EQ(loadConfig(), 1);
        for (auto* editor : c.editors) editor();
        std::string expected = config;
        for (const auto& [from, to] : c.changes) {
            ASSERT_NE(expected.find(from), std::string::npos) << from;
            expected = replaced(expected, from, to);
        }
        EXPECT_EQ(renderConfig(configLines, false, 0), crlf(expected));
    }
}
