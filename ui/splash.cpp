#include "ui/splash.h"

#include <array>
#include <string_view>

#include "console/console.h"
#include "ui/window.h"

namespace {

constexpr int captionLength = 13;  // one short of the caption, as declared

// The name in letters four rows high (42 columns): a capital V, then small
// letters whose tops are the underscores of the first row. Then the version
// read downwards between two bars, then two blanks: 49 characters a line.
constexpr std::array<std::string_view, 4> nameBlock = {
    "|   |  ___   _   __   ___   __   ___   |  | 1 |  ",
    "|   |     | |   |  | |   | |    |   | -|- | . |  ",
    " | |   ___| |   |  | |   | |__  |___|  |  | 0 |  ",
    "  v   |___| |   |  | |___|  __| |___   |_ | 1 |  ",
};
constexpr std::string_view description = " Simple way to set up Corvane, press any key to start.";
constexpr std::string_view credit = " Written by the Varnoset team for every Corvane point.";

}  // namespace

void showSplash() {
    WindowPtr window = openWindow(5, 6, 75, 18, 15, 1, 9, programCaption, captionLength);
    // Without a window there is nothing to show: the run goes straight on to
    // the start choice.
    if (!window) return;
    drawFrame(*window);
    // The window stands empty while the sweep sounds.
    for (int hertz = 3000; hertz != 0; hertz -= 100) {
        speakerOn(hertz);
        pauseMs(10);
        speakerOff();
    }
    for (std::size_t i = 0; i < nameBlock.size(); ++i)
        printAt(*window, nameBlock[i], 3, 4 + static_cast<int>(i));
    printAt(*window, description, 3, 9);
    printAt(*window, credit, 3, 10);
    readKeyEvent();
    closeWindow(std::move(window));
}

void showFarewell() {
    WindowPtr window = openWindow(15, 6, 60, 11, 0, 3, 4, programCaption, captionLength);
    // The configuration is already saved; without a window only the goodbye
    // is left out.
    if (!window) return;
    drawFrame(*window);
    speakerOn(5000);
    pauseMs(500);
    speakerOff();
    printAt(*window, " Thank you for using Varnoset", 3, 3);
    readKeyEvent();
    closeWindow(std::move(window));
}
