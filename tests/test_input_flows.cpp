// Input as terminals send it, through whole runs: CR LF and Escape typed
// ahead, clicks, the wheel and pastes. Each must draw exactly what the keys it
// stands for draw, and do nothing where no key would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "terminal/key_decoder.h"
#include "tests/test_support.h"
#include "ui/click_map.h"

namespace {

int click(int column, int row) {
    return pointerCode(Pointer::click, column, row);
}
const int wheelUp = pointerCode(Pointer::wheelUp, 40, 12);
const int wheelDown = pointerCode(Pointer::wheelDown, 40, 12);

// What a terminal's bytes reach the program as.
std::vector<int> decoded(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.elapse(KeyDecoder::partialDelayMs);
    std::vector<int> out;
    while (decoder.hasKey()) out.push_back(scriptCodeOf(decoder.takeKey()));
    return out;
}

struct Outcome {
    std::vector<ScreenImage> seen;  // the screen at every key read
    std::string saved;
};

// The whole program on the sample: by default past the splash and "Edit
// Cv.cfg", then the script.
Outcome run(const std::vector<int>& script,
            const std::vector<int>& start = keys({'x', key::enter})) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    dir.write("cv.log", "log\r\n");
    SeenAtKeys& backend = startSeeing(start + script);
    runScripted();
    return {backend.seen, dir.read("cv.cfg")};
}

// The screen at the read that follows the nth key of the script (0-based).
const ScreenImage& after(const Outcome& r, std::size_t nth) {
    return r.seen.at(2 + nth + 1);
}

TEST(Keys, CrLfAnswersTheWizardAsOneEnter) {
    auto answers = [](const std::string& enter) {
        std::string out;
        for (const char* answer :
             {"Joe Point", "2:280/1208.99", "af", "pk", "joe@example.org", "ZIP"})
            out += answer + enter;
        return decoded(out + " ");  // the last key closes the farewell
    };
    const auto install = keys({'x', key::right, key::enter});
    const Outcome newlineMode = run(answers("\r\n"), install);
    EXPECT_EQ(newlineMode.saved, run(answers("\r"), install).saved);
    EXPECT_NE(newlineMode.saved.find("2:280/1208.99"), std::string::npos);
    EXPECT_NE(newlineMode.saved.find("joe@example.org"), std::string::npos);
}

TEST(Keys, EscapeTypedAheadOfAKeyIsAltWithIt) {
    // Both in one read during the tone sweep: Alt+Q (0, 16) ends the splash,
    // the start window ignores it and Enter then opens the main menu.
    const Outcome ahead = run(keys({key::enter, key::escape}), decoded("\x1bq"));
    const Outcome typed = run(keys({key::enter, key::escape}), keys({extendedKey | 16}));
    EXPECT_EQ(ahead.seen, typed.seen);
    EXPECT_EQ(ahead.saved, typed.saved);
    // Alt+X in the main menu is no way out: only Escape saves.
    const Outcome altX = run(decoded("\x1bx\x1b"));
    const Outcome plain = run(keys({key::escape}));
    EXPECT_EQ(altX.saved, plain.saved);
    EXPECT_EQ(altX.seen.size(), plain.seen.size() + 1) << "Alt+X was read and ignored";
}

// Alt with a digit, in each form a terminal sends it, is the function key of
// its number on the main menu (Alt+0: F10), and in a field what it was
// before the menu took it: Escape and the digit (plain or under the keyboard
// protocol) F1 to F7, then DOS's Alt+8, 9, 0; the eight-bit character its text.
TEST(Keys, AltDigitsAreFunctionKeysOnTheMainMenuAlone) {
    const auto field = keys({key::f(1), key::enter});
    const auto leave = keys({key::enter, key::escape, key::escape});
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const char digit = static_cast<char>('0' + n % 10);
        const std::string forms[] = {std::string("\x1b") + digit,
                                     "\x1b[" + std::to_string(digit) + ";3u",
                                     {'\xc2', static_cast<char>(0xB0 + n % 10)}};
        const int textOf[] = {0xF8,
                              0xF1,
                              0xFD,
                              refusedCharacter,
                              refusedCharacter,
                              0xE6,
                              refusedCharacter,
                              0xFA,
                              refusedCharacter,
                              refusedCharacter};
        const int escaped = n <= 7 ? key::f(n) : extendedKey | (119 + n);
        const Outcome byKey = run({key::f(n), key::escape, key::escape});
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(form);
            const auto alt = decoded(forms[form]);
            const Outcome onMenu = run(alt + keys({key::escape, key::escape}));
            EXPECT_EQ(onMenu.seen, byKey.seen);
            EXPECT_EQ(onMenu.saved, byKey.saved);
            const int before = form < 2 ? escaped : textOf[n % 10];
            const Outcome inField = run(field + alt + leave);
            const Outcome asBefore = run(field + keys({before}) + leave);
            EXPECT_EQ(inField.seen, asBefore.seen);
            EXPECT_EQ(inField.saved, asBefore.saved);
        }
    }
}

// Beneath the menu: a screen that takes Alt digits reads Alt+1 to Alt+9 and
// Alt+0 as F1 to F10 in every form, whether or not a menu line has the key.
TEST(Keys, AltDigitsReadAsTheWaitingScreenTakesThem) {
    ClickMap menu;
    menu.takeAltDigitsAsFunctionKeys();
    const InputMeaning elsewhere;
    const struct {
        int input;
        KeyEvent onMenu, inField;
    } cases[] = {
        {altEscapedCode(1, scan::f1), {0, scan::f1}, {0, scan::f1}},
        {altEscapedCode(8, 127), {0, scan::f8}, {0, 127}},
        {altEscapedCode(10, 129), {0, scan::f10}, {0, 129}},
        {altTextCode(9, refusedCharacter), {0, scan::f9}, {'z', 0}},
        {altTextCode(10, 0xF8), {0, scan::f10}, {0xF8, 0}},
        {altTextCode(4, 0), {0, scan::f4}, {'z', 0}},
    };
    for (const auto& c : cases) {
        for (const InputMeaning* meaning : {static_cast<const InputMeaning*>(&menu), &elsewhere}) {
            startHeadless({c.input, 'z'});
            const KeyEvent read = readKeyEvent(*meaning);
            const KeyEvent& want = meaning == &menu ? c.onMenu : c.inField;
            EXPECT_EQ(read.character, want.character) << c.input;
            EXPECT_EQ(read.scan, want.scan) << c.input;
        }
    }
}

TEST(Mouse, AClickOnAMenuLineIsItsFunctionKey) {
    const int lengths[] = {21, 21, 19, 15, 17, 16, 26};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        const int row = 13 + i;
        const Outcome byKey = run({key::f(i + 1), key::escape, key::escape});
        ASSERT_NE(byKey.seen.at(3), byKey.seen.at(2)) << "the editor opened";
        for (const int column : {3, 2 + lengths[i]}) {
            const Outcome byClick = run({click(column, row), key::escape, key::escape});
            EXPECT_EQ(byClick.seen, byKey.seen) << "column " << column;
            EXPECT_EQ(byClick.saved, byKey.saved);
        }
        // Beside the line's text the menu shows no key.
        const Outcome idle = run({key::ignored, key::escape});
        for (const int column : {2, 3 + lengths[i]})
            EXPECT_EQ(run({click(column, row), key::escape}).seen, idle.seen) << column;
    }
    const Outcome idle = run({key::ignored, key::escape});
    EXPECT_EQ(run({click(10, 3), key::escape}).seen, idle.seen) << "the logo";
    EXPECT_EQ(run({wheelDown, key::escape}).seen, idle.seen) << "the wheel";
}

struct ListLayout {
    const char* name;
    std::vector<int> open;  // keys from the main menu to the list
    int column;             // a column inside the frame
    int windowTop;
    int first, last;  // window-relative rows of the list
};
const ListLayout lists[] = {
    {"moods", {key::f(1)}, 30, 1, 3, 22},         {"origins", {key::f(2)}, 70, 1, 3, 22},
    {"shift keys", {key::f(3)}, 78, 6, 3, 12},    {"users", {key::f(4), key::enter}, 40, 5, 4, 13},
    {"colour schemes", {key::f(6)}, 30, 1, 4, 9}, {"echo descriptions", {key::f(7)}, 70, 1, 3, 24},
};

TEST(Mouse, AClickOnAListRowIsTheMovesThatBringTheBarThere) {
    for (const ListLayout& l : lists) {
        SCOPED_TRACE(l.name);
        const std::size_t opened = l.open.size();
        auto clickRow = [&](int row) { return click(l.column, l.windowTop + row - 1); };
        for (int row = l.first; row <= l.last; ++row) {
            SCOPED_TRACE(row);
            const auto moves =
                row == l.first ? keys({key::enter}) : repeated(key::down, row - l.first);
            const Outcome byClick = run(l.open + keys({clickRow(row)}));
            const Outcome byKeys = run(l.open + moves);
            EXPECT_EQ(after(byClick, opened), after(byKeys, opened + moves.size() - 1));
        }
        // Back up from the last row, then Enter on the bar's own row.
        const int span = l.last - l.first;
        const Outcome byClick =
            run(l.open + keys({clickRow(l.last), clickRow(l.first + 1), clickRow(l.first + 1)}));
        const Outcome byKeys = run(l.open + repeated(key::down, span) +
                                   repeated(key::up, span - 1) + keys({key::enter}));
        EXPECT_EQ(after(byClick, opened + 2), after(byKeys, opened + 2 * span - 1));
        // Outside the list: the frame, a row past it, another window's place.
        const Outcome idle = run(l.open + keys({key::ignored}));
        for (const int where : {click(l.column, l.windowTop + l.last), click(1, l.windowTop + 2),
                                click(l.column, l.windowTop)})
            EXPECT_EQ(after(run(l.open + keys({where})), opened), after(idle, opened));
    }
}

TEST(Mouse, TheWheelMovesTheBarAsUpAndDownDo) {
    for (const ListLayout& l : lists) {
        SCOPED_TRACE(l.name);
        const std::size_t n = l.open.size();
        // At the top and at the bottom of the list, as in its middle.
        for (const auto& lead : {std::vector<int>{}, keys({key::pageDown}), keys({key::down})}) {
            const std::pair<int, int> notches[] = {{wheelUp, key::up}, {wheelDown, key::down}};
            for (const auto& [notch, keyOf] : notches) {
                const Outcome byWheel = run(l.open + lead + keys({notch}));
                const Outcome byKey = run(l.open + lead + keys({keyOf}));
                EXPECT_EQ(after(byWheel, n + lead.size()), after(byKey, n + lead.size()));
            }
        }
    }
    // Past the end of the echo list the wheel scrolls it, as Down does.
    const auto scrolled = keys({key::f(7), key::pageDown});
    EXPECT_EQ(run(scrolled + keys({wheelDown, wheelDown, key::escape, key::escape})).saved,
              run(scrolled + keys({key::down, key::down, key::escape, key::escape})).saved);
    EXPECT_EQ(after(run(scrolled + keys({wheelDown})), 2),
              after(run(scrolled + keys({key::down})), 2));
}

TEST(Mouse, AClickOnAButtonMarksItAndChoosesIt) {
    // The start window: "Edit Cv.cfg" in columns 17 to 33 of row 12, then a
    // gap, then "1st Time Install" in 39 to 60. Runs start past the splash.
    auto start = [](const std::vector<int>& script) { return run(script, keys({'x'})).seen; };
    for (const int column : {39, 60})
        EXPECT_EQ(start({click(column, 12)}).at(2), start({key::right, key::enter}).at(3))
            << column;
    EXPECT_EQ(start({key::right, click(17, 12)}).at(3),
              start({key::right, key::left, key::enter}).at(4));
    for (const int column : {16, 34, 38, 61})
        EXPECT_EQ(start({click(column, 12), key::enter}), start({key::ignored, key::enter}))
            << column;
}

TEST(Mouse, AClickInAFieldDoesNothing) {
    const auto field = keys({key::f(1), key::down, key::enter});
    for (const int where : {click(30, 4), click(30, 3), click(3, 13), wheelDown}) {
        const Outcome byClick =
            run(field + keys({where, "ab", key::enter, key::escape, key::escape}));
        const Outcome idle =
            run(field + keys({key::ignored, "ab", key::enter, key::escape, key::escape}));
        EXPECT_EQ(byClick.seen, idle.seen);
        EXPECT_EQ(byClick.saved, idle.saved);
    }
}

const std::string hostile = "\r\n\x1b\x1b[A\x1bOP\x1b[27u\x03\x1a\t\x7f";

TEST(Paste, IntoAFieldIsTypedUpToItsWidth) {
    // The first mood, "I Love VNS 1.01", leaves 11 of the field's 26 cells.
    const std::string text = "ab" + hostile + "cdefghij\xc3\xa9klmnopqrstuvwxyz";
    const auto pasted = decoded("\x1b[200~" + text + "\x1b[201~");
    const auto field = keys({key::f(1), key::enter});
    const auto leave = keys({key::enter, key::escape, key::escape});
    const Outcome byPaste = run(field + pasted + leave);
    const Outcome byTyping = run(field + keys({"abcdefghijé"}) + leave);
    EXPECT_EQ(byPaste.saved, byTyping.saved);
    EXPECT_NE(byPaste.saved.find("Mood I Love VNS 1.01abcdefghij\x82\r\n"), std::string::npos);
    EXPECT_EQ(byPaste.seen.at(byPaste.seen.size() - 2), byTyping.seen.at(byTyping.seen.size() - 2));
}

TEST(Paste, AnywhereElseIsIgnoredWhole) {
    const auto pasted = decoded("\x1b[200~1" + hostile + "\x1b" + "2x\x1b[201~");
    const std::vector<int> places[] = {{}, keys({key::f(1)}), keys({key::f(5)}), keys({key::f(4)})};
    for (const auto& place : places) {
        const Outcome byPaste = run(place + pasted + keys({key::escape, key::escape}));
        const Outcome without = run(place + keys({key::escape, key::escape}));
        EXPECT_EQ(byPaste.saved, without.saved);
        EXPECT_EQ(byPaste.seen.back(), without.seen.back());
        EXPECT_EQ(byPaste.seen.size(), without.seen.size() + pasted.size());
    }
}

}  // namespace
