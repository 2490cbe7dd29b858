#include "windows_console/console_vt.h"

#include <cstdlib>

namespace windowsConsole {

std::string expandParameters(const std::string& text, int first, int second) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'i') {
            ++first;
            ++second;
            ++i;
        } else if (next == 'p' && i + 3 < text.size() && text[i + 3] == '%') {
            out += std::to_string(text[i + 2] == '1' ? first : second);
            i += 4;  // %pN%d
        } else {
            out += next;
            ++i;
        }
    }
    return out;
}

// What the console's VT processing takes, as the writer uses it. Writing in
// the last column does not wrap (ENABLE_WRAP_AT_EOL_OUTPUT is off), so the
// bottom-right cell is written like any other.
TerminalStrings consoleVtStrings() {
    TerminalStrings t;
    t.cup = "\x1b[%i%p1%d;%p2%dH";
    t.home = "\x1b[H";
    t.cr = "\r";
    t.hpa = "\x1b[%i%p1%dG";
    t.vpa = "\x1b[%i%p1%dd";
    t.cuf = "\x1b[%p1%dC";
    t.cub = "\x1b[%p1%dD";
    t.cuu = "\x1b[%p1%dA";
    t.cud = "\x1b[%p1%dB";
    t.cuf1 = "\x1b[C";
    t.cub1 = "\b";
    t.cuu1 = "\x1b[A";
    t.cud1 = "\n";
    t.clear = "\x1b[H\x1b[2J";
    t.el = "\x1b[K";
    t.ech = "\x1b[%p1%dX";
    t.sgr0 = "\x1b[0m";
    t.setaf = "\x1b[38;5;%p1%dm";
    t.setab = "\x1b[48;5;%p1%dm";
    t.bold = "\x1b[1m";
    t.blink = "\x1b[5m";
    t.reverse = "\x1b[7m";
    t.civis = "\x1b[?25l";
    t.cnorm = "\x1b[?25h";
    t.colours = 256;
    // The 256-colour table's nearest entries, whatever the console's own
    // palette; 24-bit colour where COLORTERM says the console has it.
    t.palette = choosePalette(t.colours, false, std::getenv("COLORTERM"), false,
                              std::getenv("VARNOSET_PALETTE"), std::getenv("NO_COLOR"));
    t.backColourErase = true;
    t.autoMargins = false;
    t.newlineGlitch = false;
    t.utf8 = true;
    t.expand = expandParameters;
    return t;
}

}  // namespace windowsConsole
