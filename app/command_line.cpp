#include "app/command_line.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view usage =
    "Usage: varnoset [--codepage N] [-h | --help | --version]\n"
    "\n"
    "Full-screen set-up of the Corvane point mail program. Varnoset edits cv.cfg\n"
    "in the current directory: a first-time install wizard, and editors for the\n"
    "mood lines, origin lines, shift-key macros, users, colour schemes and echo\n"
    "descriptions, and deletion of cv.log. Opening the mood editor (F1) makes the\n"
    "first mood line \"I Love VNS 1.01\".\n"
    "\n"
    "Options:\n"
    "  --codepage N  the code page of cv.cfg's text (default 437, or\n"
    "                VARNOSET_CODEPAGE): its bytes are shown and typed as that\n"
    "                DOS code page; the program's own frames stay as they are\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Code pages:\n"
    "  437   US English, the DOS default\n"
    "  850   Western Europe\n"
    "  852   Central Europe (Polish, Czech, Slovak, Hungarian, Slovene, Croatian)\n"
    "  857   Turkish\n"
    "  860   Portuguese\n"
    "  863   Canadian French\n"
    "  865   Nordic (Danish, Norwegian)\n"
    "  866   Russian (Cyrillic)\n"
    "  1125  Ukrainian (Cyrillic)\n"
    "A character the code page cannot hold is refused with a bell.\n"
    "\n"
    "Files (all in the current directory):\n"
    "  cv.cfg      read at the start; replaced when the main menu is left with\n"
    "              Escape or the wizard ends\n"
    "  new.cfg     the new configuration, written and flushed before it replaces\n"
    "              cv.cfg\n"
    "  backup.cfg  the previous cv.cfg (one generation)\n"
    "  cv.log      deleted only on request (F5)\n"
    "\n"
    "Keys:\n"
    "  F1 ... F7             open an editor from the main menu\n"
    "  Alt+1 ... Alt+7       the same, where the terminal takes F1 to F7 itself\n"
    "  Up, Down, PgUp, PgDn  move the bar in an editor\n"
    "  Left, Right, Enter    choose a button; Enter edits what is selected\n"
    "  Del                   delete an echo description\n"
    "  Enter in a field      keep what was typed\n"
    "  Escape in a field     throw away what was typed; the old value stays\n"
    "  Escape in a list      leave the editor, keeping what was accepted\n"
    "  Escape in the menu    save cv.cfg and end\n"
    "  Ctrl-C                end at once without saving\n"
    "  Mouse                 a click on an F1...F7 line, a list row or a button does\n"
    "                        what its key does (a click on the bar's row is Enter);\n"
    "                        the wheel moves the bar\n"
    "\n"
    "Pasted text is typed into the field being edited (line ends and other control\n"
    "codes dropped) and ignored everywhere else.\n"
    "\n"
    "Environment:\n"
    "  TERM      the terminal type, looked up in terminfo\n"
    "  ESCDELAY  milliseconds each byte of a key's sequence may follow the one\n"
    "            before; a later byte makes what came keys typed, a lone Escape the\n"
    "            Escape key (default 25, at most 10000); raise it on a slow remote\n"
    "            link where function keys arrive split;\n"
    "            not used where the terminal speaks the keyboard protocol\n"
    "  LC_ALL, LC_CTYPE, LANG\n"
    "            the locale: UTF-8 shows the screen's own glyphs, any other the\n"
    "            terminal's line-drawing characters\n"
    "  VARNOSET_PALETTE=terminal\n"
    "            draw in the terminal's own 16 colours, not the DOS ones (from\n"
    "            its 256-colour or direct colours)\n"
    "  NO_COLOR  set and not empty: draw without colours, in reverse and bold only\n"
    "  COLORTERM truecolor or 24bit: the terminal has direct colour\n"
    "  VARNOSET_MOUSE=0\n"
    "            leave the mouse to the terminal (no clicks)\n"
    "  VARNOSET_CODEPAGE=N\n"
    "            the code page of cv.cfg, as --codepage (which wins over it)\n"
    "\n"
    "Exit status: 0 after a normal run or when there is no cv.cfg; 1 after a fatal\n"
    "error (a failed save, an unreadable cv.cfg, no usable terminal, a write error\n"
    "on this text); 2 for a bad command line or code page, with nothing touched.\n";

bool isOption(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "--version";
}

constexpr std::string_view codePageOption = "--codepage";

// The known code page that text names, or 0.
int codePageNamed(std::string_view text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return isKnownCodePage(number) ? number : 0;
}

std::string unknownCodePage(std::string_view text, std::string_view from) {
    return "varnoset: unknown code page '" + std::string(text) + "' in " + std::string(from) +
           " (known: " + knownCodePageList() + ")\n";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, const char* codePageSetting) {
    CommandLine result;
    std::vector<std::string_view> options;
    const char* codePageText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == codePageOption) {
            if (i + 1 == argc) {
                result.status = 2;
                result.err = "varnoset: --codepage needs a code page number\n";
                break;
            }
            codePageText = argv[++i];
        } else if (argument.starts_with(std::string(codePageOption) + "=")) {
            codePageText = argv[i] + codePageOption.size() + 1;
        } else {
            options.push_back(argument);
        }
    }
    const bool fromOption = codePageText != nullptr;
    if (!fromOption && codePageSetting != nullptr && *codePageSetting != '\0')
        codePageText = codePageSetting;
    if (result.status == 0 && codePageText != nullptr) {
        result.codePage = codePageNamed(codePageText);
        if (result.codePage == 0) {
            result.status = 2;
            result.err =
                unknownCodePage(codePageText, fromOption ? "--codepage" : "VARNOSET_CODEPAGE");
        }
    }
    if (result.status == 0 && options.empty()) return result;
    result.runProgram = false;
    for (std::string_view option : options) {
        if (result.status == 0 && !isOption(option)) {
            result.status = 2;
            result.err = "varnoset: unknown argument '" + std::string(option) + "'\n";
        }
    }
    if (result.status == 0 && options.size() > 1) {
        result.status = 2;
        result.err =
            "varnoset: one option was expected, got " + std::to_string(options.size()) + ":";
        for (std::string_view option : options) result.err += " " + std::string(option);
        result.err += "\n";
    }
    if (result.status != 0) {
        result.err += "Try 'varnoset --help' for more information.\n";
    } else if (options.front() == "--version") {
        result.out = "varnoset " VARNOSET_VERSION "\n";
    } else {
        result.out = usage;
    }
    return result;
}

int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
    // A full disk or closed pipe on standard output is an error, as in any
    // tool: the answer did not arrive.
    errno = 0;
    const bool written = std::fputs(commandLine.out.c_str(), out) >= 0;
    if (std::fflush(out) != 0 || !written || std::ferror(out)) {
        const int error = errno;
        std::fprintf(err, "varnoset: write error%s%s\n", error ? ": " : "",
                     error ? std::strerror(error) : "");
        return 1;
    }
    std::fputs(commandLine.err.c_str(), err);
    return commandLine.status;
}
