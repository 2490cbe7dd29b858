// What the terminal description says, read before curses starts: whether the
// terminal can be driven at all, the key sequences it sends, and the strings
// that give the terminal back (kept so a signal handler can write them).
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/screen_writer.h"

struct TerminalInfo {
    struct Key {
        std::string bytes;
        int key;
    };
    std::vector<Key> keys;
    bool keypadTransmit = false;  // keys differ once the keypad mode is set
    std::string cursorNormal;
    std::string attributesOff;
    std::string originalColours;
    std::string leaveAlternateScreen;
    std::string clearScreen;
    std::string enterAlternateScreen;
    std::string scrollRegion;       // csr, to undo what another program left set
    std::string alert;              // bel, or the flash where there is none
    std::string cursorStyle;        // Ss (DECSCUSR) with the style fields show the cursor in
    bool asksCursorStyle = false;   // the terminal may answer DECRQSS for the style
    std::string cursorColour;       // Cs with the colour of the field cursor
    std::string cursorColourReset;  // Cr
    bool xtermLike = false;         // TERM names xterm or one of its kind
    std::string pasteOn, pasteOff;  // bracketed paste (BE, BD)
    bool reportsMouse = false;      // kmous: the terminal has xterm's mouse reports
    // What the screen writer draws with; its expand is expandCapability.
    TerminalStrings strings;
};

// False, with a one-line reason in error, when term is unknown or cannot
// address the cursor. Leaves no terminal set up.
bool readTerminalInfo(const char* term, int fd, TerminalInfo& info, std::string& error);

// A parameterised capability with its two parameters filled in (tiparm);
// needs a terminal description loaded, as it is while curses runs.
std::string expandCapability(const std::string& text, int first, int second);
