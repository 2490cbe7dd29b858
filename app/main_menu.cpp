/*
 * Draws the main menu as a ready-made screen image and turns keys and clicks into calls of the
 * editors. The logo is worked out from letter bitmaps, two pixel rows to a screen row, and the
 * text is laid over the blank cells around it. runMainMenu copies the image to the screen, serves
 * keys until Escape and then saves. The same table of key lines gives both the text drawn and the
 * rows that can be clicked.
 */
#include "app/main_menu.h"

#include <array>
#include <string_view>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "console/cp437.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/click_map.h"

namespace {

// The name in pixels, eight wide and twelve high per letter; two pixel rows
// make one screen row of half blocks.
constexpr int letterWidth = 8, letterGap = 2, pixelRows = 12;
// '#' is a lit pixel. pixel() indexes these strings directly, so each needs its full eight
// characters.
constexpr std::array<std::array<std::string_view, pixelRows>, 8> letters = {{
    {"##....##", "##....##", "##....##", "##....##", "##....##", ".##..##.", ".##..##.", ".##..##.",
     "..####..", "..####..", "...##...", "...##..."},
    {"..####..", ".##..##.", "##....##", "##....##", "##....##", "########", "########", "##....##",
     "##....##", "##....##", "##....##", "##....##"},
    {"######..", "##...##.", "##....##", "##....##", "##...##.", "######..", "####....", "##.##...",
     "##..##..", "##...##.", "##....##", "##....##"},
    {"##....##", "###...##", "####..##", "##.#..##", "##.##.##", "##..#.##", "##..####", "##...###",
     "##....##", "##....##", "##....##", "##....##"},
    {"..####..", ".##..##.", "##....##", "##....##", "##....##", "##....##", "##....##", "##....##",
     "##....##", "##....##", ".##..##.", "..####.."},
    {".######.", "##....##", "##......", "##......", ".##.....", "..####..", ".....##.", "......##",
     "......##", "##....##", "##....##", ".######."},
    {"########", "##......", "##......", "##......", "##......", "######..", "######..", "##......",
     "##......", "##......", "##......", "########"},
    {"########", "########", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
     "...##...", "...##...", "...##...", "...##..."},
}};

// Light grey, cyan, brown, green, blue, magenta, red: bright and dark shade.
constexpr std::array<std::uint8_t, 7> brightShade = {15, 11, 14, 10, 9, 13, 12};
// Paired with brightShade by index, each value 8 less than its partner. All are below 8, so they
// also fit as a background in the attribute's upper half.
constexpr std::array<std::uint8_t, 7> darkShade = {7, 3, 6, 2, 1, 5, 4};
constexpr int bandWidth = 11;

constexpr std::uint8_t upperHalf = 223, lowerHalf = 220;
constexpr std::uint8_t blankAttribute = 0x07;

// Column 25 is pixel 5 of letter 2; column 18 is offset 8 of letter 1, which lies in the gap and
// is dark. pixelRow must be 0 to 11, as it is not checked.
bool pixel(int column, int pixelRow) {
    const int letter = column / (letterWidth + letterGap);
    const int within = column % (letterWidth + letterGap);
    if (letter >= static_cast<int>(letters.size()) || within >= letterWidth) return false;
    return letters[static_cast<std::size_t>(letter)][static_cast<std::size_t>(pixelRow)]
                  [static_cast<std::size_t>(within)] == '#';
}

// Bands slant: each screen row down moves them two columns to the right.
int hueAt(int column, int row) {
    // On row 6 the second band starts at column 11 (11 / 11 = 1), on row 1 already at column 1 ((1
    // + 10) / 11 = 1). Rows up to 6 keep the sum from going negative.
    return ((column + 2 * (6 - row)) / bandWidth) % 7;
}

void put(ScreenImage& image, int x, int y, std::uint8_t c, std::uint8_t attribute) {
    // x and y count from 1, and a cell is two bytes, character then attribute. The position is not
    // checked, so callers have to stay on the screen.
    const std::size_t at = static_cast<std::size_t>((y - 1) * screenColumns + (x - 1)) * 2;
    image[at] = c;
    image[at + 1] = attribute;
}

void drawLogo(ScreenImage& image) {
    for (int row = 1; row <= 6; ++row) {
        for (int x = 1; x <= 78; ++x) {
            const int column = x - 1;
            const bool upper = pixel(column, (row - 1) * 2);
            const bool lower = pixel(column, (row - 1) * 2 + 1);
            const int hue = hueAt(column, row);
            // Adding 6 is stepping back by one modulo 7 without a negative number: hue 0 gives 6.
            const int previous = (hue + 6) % 7;
            const bool bandEdge = column > 0 && hueAt(column - 1, row) != hue;
            if (upper && lower) {
                // Where two bands meet, the new hue stands on the old one.
                const std::uint8_t fg = bandEdge ? darkShade[hue] : brightShade[hue];
                // The half block shows the foreground above and the background below. At column 11
                // of row 6, hue 1 meets hue 0: foreground 3 on background 7, attribute 0x73. One
                // column further on it is 11 on 3, or 0x3B.
                const std::uint8_t bg = bandEdge ? darkShade[previous] : darkShade[hue];
                put(image, x, row, upperHalf, static_cast<std::uint8_t>(bg << 4 | fg));
            } else if (upper) {
                // With one pixel lit the background stays 0, black. A cell with neither is left as
                // it was, which is why the image is blanked before the logo is drawn.
                put(image, x, row, upperHalf, brightShade[hue]);
            } else if (lower) {
                put(image, x, row, lowerHalf, darkShade[hue]);
            }
        }
    }
}

// Converted first, so that x moves one cell per character: a line-drawing character is several
// bytes in UTF-8 but one in code page 437.
void putText(ScreenImage& image, int x, int y, std::string_view utf8, std::uint8_t attribute) {
    for (char c : utf8ToCp437(utf8)) put(image, x++, y, static_cast<std::uint8_t>(c), attribute);
}

// The order matters: the entry at index i is drawn on row 13 + i, and a click there is sent as the
// function key i places after F1.
constexpr std::array<std::string_view, 7> keyLines = {
    "F1: Edit Mood Kludges",     "F2: Edit Origin Lines", "F3: Edit Shift Keys",
    "F4: User Editor",           "F5: Delete cv.log",     "F6: Color Editor",
    "F7: Edit Echo Descriptions"};
constexpr int keyLineColumn = 3, firstKeyLine = 13;

ScreenImage buildMainMenuScreen() {
    ScreenImage image{};
    for (int y = 1; y <= screenRows; ++y)
        for (int x = 1; x <= screenColumns; ++x) put(image, x, y, ' ', blankAttribute);
    drawLogo(image);
    constexpr std::uint8_t labelColour = 0x01, keyColour = 0x0D, hintColour = 0x0C;
    putText(image, 2, 10, "╥ ┌  ╥──┐ ╥  ┬  ╓─┐", labelColour);
    putText(image, 2, 11, "╟─┴┐ ╟─   ╙──┤  ╙─┐ o", labelColour);
    putText(image, 2, 12, "╨  ┴ ╨──┘ ╙──┘ ╙──┘ o", labelColour);
    for (std::size_t i = 0; i < keyLines.size(); ++i)
        putText(image, keyLineColumn, firstKeyLine + static_cast<int>(i), keyLines[i], keyColour);
    putText(image, 35, 16, "- Use Arrow Keys to go through menus", hintColour);
    putText(image, 35, 17, "- Press Enter to edit what's selected.", hintColour);
    putText(image, 35, 18, "- Press escape to exit menus, and save changes", hintColour);
    return image;
}

}  // namespace

// Built on the first call and kept, so the reference stays good for the rest of the program.
const ScreenImage& mainMenuScreen() {
    static const ScreenImage image = buildMainMenuScreen();
    return image;
}

void runMainMenu() {
    // Drawn once: every editor's window restores it when it closes.
    screenCells = mainMenuScreen();
    // A click on a function-key line is that key.
    ClickMap clicks;
    clicks.takeAltDigitsAsFunctionKeys();
    for (std::size_t i = 0; i < keyLines.size(); ++i) {
        const int row = firstKeyLine + static_cast<int>(i);
        // The lines are plain ASCII, so their size is their width in cells: "F4: User Editor" has
        // 15 characters and covers columns 3 to 17.
        clicks.addKeys(row, keyLineColumn, keyLineColumn + static_cast<int>(keyLines[i].size()) - 1,
                       {extendedKey | (scan::f1 + static_cast<int>(i))});
    }
    while (true) {
        // A click on one of the lines arrives here as its key, so the switch below serves both.
        const KeyEvent key = readKeyEvent(clicks);
        if (key.character == keyEscape) break;
        if (!key.extended()) continue;
        switch (key.scan) {
            case scan::f1:
                runMoodEditor();
                break;
            case scan::f2:
                runOriginEditor();
                break;
            case scan::f3:
                runShiftKeyEditor();
                break;
            case scan::f4:
                editUsers();
                break;
            case scan::f5:
                deleteLogFile();
                break;
            case scan::f6:
                runColourEditor();
                break;
            case scan::f7:
                runEchoDescriptionEditor();
                break;
            default:
                break;
        }
    }
    // Reached only through Escape: an exception out of an editor, such as a fatal alert, passes
    // this save by.
    saveConfig(takePendingUserBlock());
}
