#include "app/command_line.h"

#include <string_view>

namespace {

constexpr std::string_view usage =
    "Usage: varnoset [--help | --version]\n"
    "\n"
    "Full-screen set-up of the Corvane point mail program. Varnoset edits cv.cfg\n"
    "in the current directory: a first-time install wizard, and editors for the\n"
    "mood lines, origin lines, shift-key macros, users, colour schemes and echo\n"
    "descriptions, and deletion of cv.log.\n"
    "\n"
    "Files (all in the current directory):\n"
    "  cv.cfg      read at the start; replaced when the main menu is left with\n"
    "              Escape or the wizard ends\n"
    "  new.cfg     the new configuration, written and flushed before it replaces cv.cfg\n"
    "  backup.cfg  the previous cv.cfg (one generation)\n"
    "  cv.log      deleted only on request (F5)\n"
    "\n"
    "Keys:\n"
    "  F1 ... F7             open an editor from the main menu\n"
    "  Alt+1 ... Alt+7       the same, for terminals that keep F1 to F7 for themselves\n"
    "  Up, Down, PgUp, PgDn  move the bar in an editor\n"
    "  Left, Right, Enter    choose a button; Enter edits what is selected\n"
    "  Del                   delete an echo description\n"
    "  Escape                leave an editor; in the main menu, save and quit\n"
    "  Mouse                 a click on an F1...F7 line, a list row or a button does\n"
    "                        what its key does (a click on the bar's row is Enter);\n"
    "                        the wheel moves the bar\n"
    "\n"
    "Pasted text is typed into the field being edited (line ends and other control\n"
    "codes dropped) and ignored everywhere else.\n"
    "\n"
    "Environment:\n"
    "  VARNOSET_MOUSE=0      leave the mouse to the terminal (no clicks)\n"
    "\n"
    "Exit status: 0 after a normal run or when there is no cv.cfg; 1 after a fatal\n"
    "error (a failed save, an unreadable cv.cfg, no usable terminal); 2 for a bad\n"
    "command line.\n";

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    if (argc <= 1) return result;
    result.runProgram = false;
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        result.out = usage;
    } else if (argc == 2 && argument == "--version") {
        result.out = "varnoset " VARNOSET_VERSION "\n";
    } else {
        const std::string_view bad =
            (argument == "--help" || argument == "-h" || argument == "--version") ? argv[2]
                                                                                  : argument;
        result.status = 2;
        result.err = "varnoset: unknown argument '" + std::string(bad) +
                     "'\nTry 'varnoset --help' for more information.\n";
    }
    return result;
}
