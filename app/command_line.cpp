#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/decimal.h"

namespace {

// Whole in a 24-row terminal, with the shell's prompt below it: the keys,
// the environment and the files are in the manual page.
constexpr std::string_view usage =
    "Usage: varnoset [--codepage N] [-h | --help | --version]\n"
    "\n"
    "Full-screen set-up of the Corvane point mail program. Varnoset edits cv.cfg\n"
    "in the current directory, keeping the file before the save as backup.cfg.\n"
    "\n"
    "Options:\n"
    "  --codepage N  the code page of cv.cfg's text (default 437, or\n"
    "                VARNOSET_CODEPAGE): its bytes are shown and typed as that\n"
    "                DOS code page; the program's own frames stay as they are\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Code pages: 437 US English, the DOS default    860 Portuguese\n"
    "            850 Western Europe                 863 Canadian French\n"
    "            852 Central Europe                 865 Nordic\n"
    "            857 Turkish                        866 Russian (Cyrillic)\n"
    "                                              1125 Ukrainian (Cyrillic)\n"
    "A character the code page cannot hold is refused with a bell.\n"
    "\n"
    "See varnoset(1) for keys, environment and files.\n";

// Exact, case-sensitive matches only. --codepage is missing here because parseCommandLine takes it
// out, with its value, before the options are judged.
bool isOption(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "--version";
}

// Its length also finds the value in the joined form: in "--codepage=866" the name is 10
// characters, so the value starts at offset 11.
constexpr std::string_view codePageOption = "--codepage";

// The known code page that text names, or 0.
int codePageNamed(std::string_view text) {
    // Past every known page, so a longer run of digits names none.
    const DecimalRead read = readDecimal(text, 100000);
    if (read.digits != text.size()) return 0;
    return isKnownCodePage(read.value) ? read.value : 0;
}

// from names the place the text came from, so the user can tell a mistyped option from a bad
// environment setting.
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
            // Whatever follows --codepage is its value, even if it looks like an option:
            // "--codepage --help" is refused as an unknown code page. Only as the last argument
            // does it lack one.
            if (i + 1 == argc) {
                result.status = 2;
                result.err = "varnoset: --codepage needs a code page number\n";
                break;
            }
            // The extra step keeps the value from being read again as an argument. When the option
            // is repeated the last one wins, and the earlier values are not checked.
            codePageText = argv[++i];
        } else if (argument.starts_with(std::string(codePageOption) + "=")) {
            // This points into argv, so the text stays null-terminated. "--codepage=" gives an
            // empty text, not a null pointer: it counts as given and is refused instead of falling
            // back to the environment.
            codePageText = argv[i] + codePageOption.size() + 1;
        } else {
            // Unknown arguments are gathered too and refused below, after the code page has been
            // checked.
            options.push_back(argument);
        }
    }
    // Has to be noted before the environment's value may fill codePageText, since the error
    // message names the source.
    const bool fromOption = codePageText != nullptr;
    if (!fromOption && codePageSetting != nullptr && *codePageSetting != '\0')
        codePageText = codePageSetting;
    // This runs before the options are looked at, so a bad code page is refused even beside
    // --help.
    if (result.status == 0 && codePageText != nullptr) {
        result.codePage = codePageNamed(codePageText);
        if (result.codePage == 0) {
            result.status = 2;
            result.err =
                unknownCodePage(codePageText, fromOption ? "--codepage" : "VARNOSET_CODEPAGE");
        }
    }
    // The one return that leaves runProgram true; from here on there is an answer or an error to
    // print.
    if (result.status == 0 && options.empty()) return result;
    result.runProgram = false;
    for (std::string_view option : options) {
        // The status test keeps the first error: neither a second unknown argument nor one after a
        // bad code page replaces the message.
        if (result.status == 0 && !isOption(option)) {
            result.status = 2;
            result.err = "varnoset: unknown argument '" + std::string(option) + "'\n";
        }
    }
    // Repeats count as well: "-h -h" is refused with "got 2: -h -h".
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
        // Exactly one known option is left here: none has returned above, and several have set
        // status 2.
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
    // fputs may only fill the stream's buffer, so a full disk often shows up first in the flush
    // below.
    const bool written = std::fputs(commandLine.out.c_str(), out) >= 0;
    if (std::fflush(out) != 0 || !written || std::ferror(out)) {
        // Copied at once, because the calls that print the message may change errno. If it is
        // still 0 the message goes out without a reason.
        const int error = errno;
        std::fprintf(err, "varnoset: write error%s%s\n", error ? ": " : "",
                     error ? std::strerror(error) : "");
        return 1;
    }
    std::fputs(commandLine.err.c_str(), err);
    return commandLine.status;
}
