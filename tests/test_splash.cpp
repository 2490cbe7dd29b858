#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "tests/test_support.h"
#include "ui/splash.h"
#include "ui/window.h"

namespace {

using Kind = HeadlessBackend::EventKind;

// Keeps the screen as it stood at every tone, and the picture shown at every
// key read.
class Witness : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    void tone(int hertz) override {
        atTones.push_back(screenCells);
        HeadlessBackend::tone(hertz);
    }
    KeyInput nextKey() override {
        atKeys.push_back(presented);
        return HeadlessBackend::nextKey();
    }
    std::vector<ScreenImage> atTones, atKeys;
};

Witness& startWitness(std::vector<int> script) {
    Witness& ref = startOn(std::make_unique<Witness>(std::move(script)));
    // Something under the window to come back.
    for (int y = 1; y <= screenRows; ++y) {
        moveCursor(1, y);
        consoleWrite(std::string(screenColumns, static_cast<char>('a' + y)));
    }
    return ref;
}

// Tones, pauses, silences and keys in order, presents left out.
std::vector<HeadlessBackend::Event> soundsAndKeys(const HeadlessBackend& backend) {
    // How often a window presents its picture is not part of what these tests fix, so those events
    // are dropped.
    std::vector<HeadlessBackend::Event> out;
    for (const auto& e : backend.events)
        if (e.kind == Kind::tone || e.kind == Kind::pause || e.kind == Kind::silence ||
            e.kind == Kind::key)
            out.push_back(e);
    return out;
}

// `top` and `bottom` are the frame's own rows, while `right` is one column past the right frame.
// For 5, 6, 75, 18 the frame stands in columns 5 and 74, and the check covers columns 6 to 73 of
// rows 7 to 17.
bool interiorBlank(const ScreenImage& image, int left, int top, int right, int bottom) {
    for (int y = top + 1; y < bottom; ++y)
        if (imageRow(image, y, left + 1, right - 2) != std::string(right - left - 2, ' '))
            return false;
    return true;
}

}  // namespace

TEST(Splash, SweepSoundsOverTheEmptyWindowThenTheTextsWaitForAKey) {
    Witness& backend = startWitness({'q'});
    const ScreenImage before = screenCells;
    showSplash();

    std::vector<HeadlessBackend::Event> expected;
    // From 3000 down to 100 in steps of 100 makes 30 tones, each followed by its pause and
    // silence: 90 events, and the key is the 91st.
    for (int hertz = 3000; hertz >= 100; hertz -= 100) {
        expected.push_back({Kind::tone, hertz});
        expected.push_back({Kind::pause, 10});
        expected.push_back({Kind::silence, 0});
    }
    expected.push_back({Kind::key, 'q'});
    const auto heard = soundsAndKeys(backend);
    // The loop below indexes both lists by the same number, so they must be equally long.
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(heard[i].value, expected[i].value) << "event " << i;
    }

    ASSERT_EQ(backend.atTones.size(), 30u);
    for (const ScreenImage& atTone : backend.atTones) {
        EXPECT_EQ(imageRow(atTone, 6, 5, 5) + imageRow(atTone, 6, 74, 74), "┌┐");
        EXPECT_EQ(imageRow(atTone, 18, 5, 5) + imageRow(atTone, 18, 74, 74), "└┘");
        EXPECT_EQ(imageRow(atTone, 6, 32, 49), "| Varnoset 1.01  |");
        EXPECT_TRUE(interiorBlank(atTone, 5, 6, 75, 18)) << "no text while the sweep sounds";
    }

    ASSERT_EQ(backend.atKeys.size(), 1u);
    const ScreenImage& shown = backend.atKeys[0];
    // Read downwards, the boxes spell 1.01, one character on each of rows 9 to 12.
    const char* nameBlock[] = {"| 1 |  ", "| . |  ", "| 0 |  ", "| 1 |  "};
    for (int i = 0; i < 4; ++i) {
        const std::string drawing = imageRow(shown, 9 + i, 7, 48);
        // The drawing is not fixed to the letter: each row may use just these characters and must
        // not be blank.
        EXPECT_EQ(drawing.find_first_not_of(" _|-abcdefghijklmnopqrstuvwxyz"), std::string::npos)
            << drawing;
        EXPECT_NE(drawing.find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(imageRow(shown, 9 + i, 49, 55), nameBlock[i]);
    }
    EXPECT_EQ(imageRow(shown, 14, 7, 60), " Simple way to set up Corvane, press any key to start.");
    EXPECT_NE(imageRow(shown, 15, 7, 73), std::string(67, ' ')) << "a credit line";
    EXPECT_EQ(imageRow(shown, 13, 6, 73), std::string(68, ' '));
    // Column 7 holds the text's leading blank, which carries the text's colours all the same.
    EXPECT_EQ(imageAttribute(shown, 7, 14), 0x1F) << "white on blue";
    EXPECT_EQ(imageAttribute(shown, 5, 6), 0x19) << "light blue frame";

    EXPECT_TRUE(screenCells == before) << "the screen is as the splash found it";
}

// Every wait for any key takes an extended key whole: a scan code left
// behind would be the next screen's key. Alt+] is 0, 27, and 27 in the menu
// is Escape, which saves.
TEST(AnyKey, TakesAnExtendedKeyWhole) {
    const struct {
        const char* name;
        void (*wait)();
    } waits[] = {
        {"splash", showSplash},
        {"farewell", showFarewell},
        {"alert", [] { showAlert("File not found in current directory"); }},
        {"missing cv.cfg", [] { EXPECT_EQ(loadConfig(), 0); }},
    };
    const int altCloseBracket = extendedKeyOf(27);
    for (const auto& w : waits) {
        for (const int extended : {altCloseBracket, key::down, key::f(1)}) {
            ScratchDir dir;
            startWitness(keys({extended, "z"}));
            w.wait();
            EXPECT_EQ(readKey(), 'z') << w.name << " left part of " << extended;
        }
    }
}

TEST(Farewell, BeepOverTheEmptyWindowThenTheThanks) {
    Witness& backend = startWitness({'q'});
    const ScreenImage before = screenCells;
    showFarewell();
    const auto heard = soundsAndKeys(backend);
    // One tone, its pause, its silence and the key make four events; the checks below index them.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].value, 5000);
    EXPECT_EQ(heard[1].kind, Kind::pause);
    EXPECT_EQ(heard[1].value, 500);
    EXPECT_EQ(heard[2].kind, Kind::silence);
    EXPECT_EQ(heard[3].kind, Kind::key);
    ASSERT_EQ(backend.atTones.size(), 1u);
    // Interior columns 16 to 58 of rows 7 to 10 are still empty when the beep starts.
    EXPECT_TRUE(interiorBlank(backend.atTones[0], 15, 6, 60, 11));
    const ScreenImage& shown = backend.atKeys.at(0);
    EXPECT_EQ(imageRow(shown, 8, 17, 45), " Thank you for using Varnoset");
    EXPECT_EQ(imageAttribute(shown, 18, 8), 0x30) << "black on cyan";
    EXPECT_EQ(imageAttribute(shown, 15, 6), 0x34) << "red frame";
    EXPECT_EQ(imageRow(shown, 6, 29, 46), "| Varnoset 1.01  |");
    EXPECT_TRUE(screenCells == before);
}

// Without a window record neither window draws, sounds or waits.
TEST(Splash, NoWindowRecordMeansNothingHappens) {
    for (auto show : {showSplash, showFarewell}) {
        Witness& backend = startWitness({});
        const ScreenImage before = screenCells;
        // Armed after the set-up, so that the failure meets the window and not the preparations.
        failNextAllocations(1);
        show();
        // The script is empty, so a window that waited for a key would run out of keys.
        EXPECT_TRUE(soundsAndKeys(backend).empty());
        EXPECT_TRUE(screenCells == before);
    }
}

TEST(Splash, OpensEveryRunBeforeTheStartWindow) {
    ScratchDir dir;
    const RunResult result = runWholeProgram({});
    ASSERT_TRUE(result.keysRanOut);
    const auto& backend = HeadlessBackend::current();
    EXPECT_EQ(backend.events.front().kind, Kind::tone);
    EXPECT_EQ(backend.events.front().value, 3000);
    EXPECT_EQ(soundsAndKeys(backend).size(), 90u) << "the whole sweep before the first key";
    EXPECT_EQ(imageRow(backend.presented, 14, 7, 60),
              " Simple way to set up Corvane, press any key to start.");
}
