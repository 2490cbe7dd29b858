// Kept apart from the backend: <term.h> defines a macro for every capability
// name (bell, lines, columns...), which would clash with ordinary code.
// Its header, first, brings in the program's names before those macros exist.
#include "terminal/terminal_info.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// Padding ("$<5>") is for putp; these strings are written as they are.
std::string withoutPadding(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(value);
}

// The terminal library does not always report an allocation that failed:
// tigetstr reads through a name table it allocates on first use and takes
// a null one for a table. So there must be room for its set-up beforehand.
constexpr std::size_t librarySetUpRoom = 128 * 1024;

// Loads term's description, or says why it cannot be used.
bool loadDescription(const char* term, int fd, std::string& error) {
    if (!roomFor(librarySetUpRoom)) {
        error = "out of memory";
        return false;
    }
    int status = 0;
    if (setupterm(term, fd, &status) != OK || cur_term == nullptr) {
        if (status == -1) {
            error = "no terminfo database found";
        } else {
            error = std::string("unknown terminal type '") + term + "' (TERM)";
        }
        return false;
    }
    if (capability("cup").empty()) {
        error = std::string("terminal type '") + term + "' cannot move the cursor";
        del_curterm(cur_term);
        return false;
    }
    return true;
}

// The sequences of the keys the program acts on.
void readKeys(TerminalInfo& info) {
    struct Named {
        const char* name;
        int key;
        bool cursorKey = false;
    };
    const Named keys[] = {
        {"kf1", extendedKey | scan::f1},
        {"kf2", extendedKey | scan::f2},
        {"kf3", extendedKey | scan::f3},
        {"kf4", extendedKey | scan::f4},
        {"kf5", extendedKey | scan::f5},
        {"kf6", extendedKey | scan::f6},
        {"kf7", extendedKey | scan::f7},
        {"kcuu1", extendedKey | scan::up, true},
        {"kcud1", extendedKey | scan::down, true},
        {"kcub1", extendedKey | scan::left, true},
        {"kcuf1", extendedKey | scan::right, true},
        {"kpp", extendedKey | scan::pageUp},
        {"knp", extendedKey | scan::pageDown},
        {"kdch1", extendedKey | scan::del},
    };
    info.keypadTransmit = !capability("smkx").empty();
    for (const auto& named : keys) {
        std::string bytes = capability(named.name);
        if (bytes.empty()) continue;
        // Descriptions give the keypad-transmit form; without that mode set
        // the cursor keys come as Escape [ rather than Escape O.
        if (info.keypadTransmit && bytes.size() == 3 && bytes[0] == '\x1b' && bytes[1] == 'O' &&
            named.cursorKey) {
            info.keys.push_back({std::string("\x1b[") + bytes[2], named.key});
        }
        info.keys.push_back({std::move(bytes), named.key});
    }
}

// What the screen writer draws with, and the colours it draws in.
void readWriterStrings(const char* term, TerminalInfo& info) {
    TerminalStrings& t = info.strings;
    const std::pair<std::string*, const char*> named[] = {
        {&t.cup, "cup"},     {&t.home, "home"},   {&t.cr, "cr"},       {&t.hpa, "hpa"},
        {&t.vpa, "vpa"},     {&t.cuf, "cuf"},     {&t.cub, "cub"},     {&t.cuu, "cuu"},
        {&t.cud, "cud"},     {&t.cuf1, "cuf1"},   {&t.cub1, "cub1"},   {&t.cuu1, "cuu1"},
        {&t.cud1, "cud1"},   {&t.clear, "clear"}, {&t.el, "el"},       {&t.ech, "ech"},
        {&t.sgr0, "sgr0"},   {&t.setaf, "setaf"}, {&t.setab, "setab"}, {&t.bold, "bold"},
        {&t.blink, "blink"}, {&t.reverse, "rev"}, {&t.civis, "civis"}, {&t.cnorm, "cnorm"},
        {&t.cvvis, "cvvis"}, {&t.smacs, "smacs"}, {&t.rmacs, "rmacs"}, {&t.acsc, "acsc"},
        {&t.enacs, "enacs"},
    };
    for (const auto& [field, name] : named) *field = capability(name);
    t.colours = std::max(tigetnum("colors"), 0);
    // RGB is a flag in most descriptions, a number of bits in a few.
    const bool rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0;
    // xterm puts its version into the environment of what it runs; under
    // another TERM (screen, tmux) that was started in it, it is not xterm.
    info.xtermLike = std::string_view(term).starts_with("xterm");
    const char* xtermVersion = std::getenv("XTERM_VERSION");
    // mlterm says 8 colours in its TERM and draws 256; it sets MLTERM.
    const char* mltermVersion = std::getenv("MLTERM");
    const bool mlterm = std::string_view(term).starts_with("mlterm") && mltermVersion != nullptr &&
                        *mltermVersion != '\0';
    const bool xterm =
        (info.xtermLike && xtermVersion != nullptr && *xtermVersion != '\0') || mlterm;
    t.palette = choosePalette(t.colours, rgb, std::getenv("COLORTERM"), xterm,
                              std::getenv("VARNOSET_PALETTE"), std::getenv("NO_COLOR"));
    t.backColourErase = tigetflag("bce") > 0;
    t.autoMargins = tigetflag("am") > 0;
    t.newlineGlitch = tigetflag("xenl") > 0;
    t.expand = expandCapability;
}

// The alternate screen, the strings that give the terminal back, the alert.
void readScreenStrings(TerminalInfo& info) {
    info.enterAlternateScreen = capability("smcup");
    info.scrollRegion = capability("csr");
    info.alert = capability("bel");
    if (info.alert.empty()) info.alert = capability("flash");
    info.cursorNormal = capability("cnorm");
    info.attributesOff = capability("sgr0");
    info.originalColours = capability("op");
    info.leaveAlternateScreen = capability("rmcup");
    info.clearScreen = capability("clear");
}

// The field cursor's style and colour, and whether to ask for the style.
void readCursorLook(TerminalInfo& info) {
    // DECSCUSR 4, a steady underline. The cursor only shows in a field, on
    // the filler, where a block that swaps the cell's colours looks like
    // one more shade among the others.
    constexpr int fieldCursorStyle = 4;
    if (const std::string style = capability("Ss"); !style.empty())
        info.cursorStyle = expandCapability(style, fieldCursorStyle, 0);
    // In DOS yellow, which stands out on the white filler and on every
    // window colour. Without colours the terminal's own cursor colour
    // contrasts with its own background, which the picture then shows.
    const std::string colour = capability("Cs");
    if (!colour.empty() && info.strings.palette != Palette::none) {
        const char* out = tiparm(colour.c_str(), "rgb:ff/ff/55");
        if (out != nullptr) info.cursorColour = withoutPadding(out);
        info.cursorColourReset = capability("Cr");
    }
    // A terminal that does not know DCS would show the question as text (the
    // Linux console, which has kmous too): asked only where DECSCUSR is likely.
    info.asksCursorStyle = !info.cursorStyle.empty() || info.xtermLike;
}

// Mouse reports and bracketed paste.
void readMouseAndPaste(TerminalInfo& info) {
    info.reportsMouse = !capability("kmous").empty();
    info.pasteOn = capability("BE");
    info.pasteOff = capability("BD");
    // Older descriptions of xterm-like terminals lack the paste strings.
    if (info.reportsMouse && (info.pasteOn.empty() || info.pasteOff.empty())) {
        info.pasteOn = "\x1b[?2004h";
        info.pasteOff = "\x1b[?2004l";
    }
}

}  // namespace

bool readTerminalInfo(const char* term, int fd, TerminalInfo& info, std::string& error) {
    if (!loadDescription(term, fd, error)) return false;
    readKeys(info);
    readWriterStrings(term, info);
    readScreenStrings(info);
    readCursorLook(info);
    readMouseAndPaste(info);
    del_curterm(cur_term);
    return true;
}

std::string expandCapability(const std::string& text, int first, int second) {
    const char* out = tiparm(text.c_str(), first, second);
    return out == nullptr ? std::string{} : withoutPadding(out);
}
