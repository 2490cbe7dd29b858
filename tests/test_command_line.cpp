#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "tests/test_support.h"

TEST(CommandLine, ArgumentsAndAnswers) {
    struct Case {
        std::vector<const char*> argv;
        bool runs;
        int status;
        // Only the start of the output is compared, but an empty string here demands that there be
        // no output at all.
        std::string outStart;
        // Also a prefix; an empty one puts no condition on the message.
        std::string errStart;
    };
    // An unknown argument is reported before the number of options: "--help extra" names extra,
    // while "--help --version" is told that two were given. Repeats count too, so three times -h
    // gives "got 3".
    const Case cases[] = {
        {{"varnoset"}, true, 0, "", ""},
        {{"varnoset", "--help"}, false, 0, "Usage: varnoset", ""},
        {{"varnoset", "-h"}, false, 0, "Usage: varnoset", ""},
        {{"varnoset", "--version"}, false, 0, "varnoset 1.01\n", ""},
        {{"varnoset", "cv.cfg"},
         false,
         2,
         "",
         "varnoset: unknown argument 'cv.cfg'\nTry 'varnoset --help'"},
        {{"varnoset", "--help", "extra"}, false, 2, "", "varnoset: unknown argument 'extra'"},
        {{"varnoset", "-x"}, false, 2, "", "varnoset: unknown argument '-x'"},
        {{"varnoset", "--help", "--version"},
         false,
         2,
         "",
         "varnoset: one option was expected, got 2: --help --version\nTry 'varnoset --help'"},
        {{"varnoset", "-h", "-h", "-h"}, false, 2, "", "varnoset: one option was expected, got 3"},
    };
    for (const auto& c : cases) {
        const CommandLine result = parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
        // The program name alone is a valid command line, so argv[1] is read only when it exists.
        const std::string what = c.argv.size() > 1 ? c.argv[1] : "(none)";
        EXPECT_EQ(result.runProgram, c.runs) << what;
        EXPECT_EQ(result.status, c.status) << what;
        EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart) << what;
        EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << what;
        if (c.outStart.empty()) {
            EXPECT_TRUE(result.out.empty()) << what;
        }
    }
}

namespace {

std::string helpText() {
    const char* argv[] = {"varnoset", "--help"};
    return parseCommandLine(2, argv).out;
}

// The options text names: a dash and a letter, or two dashes and a letter,
// at the start of a word ("set-up" names none).
std::set<std::string> optionsIn(std::string_view text) {
    const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    std::set<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '-' || (i > 0 && !std::strchr(" \t\n[|(,\"", text[i - 1]))) continue;
        std::size_t end = i + (text[i + 1] == '-' ? 2 : 1);
        if (end >= text.size() || !letter(text[end])) continue;
        while (end < text.size() && (letter(text[end]) || text[end] == '-')) ++end;
        found.insert(std::string(text.substr(i, end - i)));
        i = end;
    }
    return found;
}

// The manual page's text with troff's dashes as dashes and its font changes
// as blanks.
std::string manualText() {
    const std::string source = readFile(sourceDir() / "doc" / "varnoset.1");
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else if (source.compare(i, 2, "\\f") == 0 && i + 2 < source.size()) {
            text += ' ';
            i += 2;
        } else {
            text += source[i];
        }
    }
    return text;
}

}  // namespace

// It shows whole in a 24-row terminal, the prompt below it, and leaves the
// rest to the manual page.
TEST(CommandLine, HelpFitsA24RowTerminalAndPointsToTheManualPage) {
    const std::string help = helpText();
    EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 23) << help;
    const std::string last = "See varnoset(1) for keys, environment and files.\n";
    EXPECT_TRUE(help.ends_with(last)) << help;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const char* needle :
         {"Usage: varnoset [--codepage N] [-h | --help | --version]", "cv.cfg", "VARNOSET_CODEPAGE",
          "437 ", "850 ", "852 ", "857 ", "860 ", "863 ", "865 ", "866 ", "1125 "})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

// An option added to one of them and not the other shows here.
TEST(CommandLine, HelpAndManualPageNameTheSameOptions) {
    const std::set<std::string> help = optionsIn(helpText());
    EXPECT_EQ(help, (std::set<std::string>{"--codepage", "--help", "--version", "-h"}));
    EXPECT_EQ(optionsIn(manualText()), help);
}

// --codepage wins over VARNOSET_CODEPAGE, even over a bad one; a bad
// --codepage is a bad command line whatever the variable says, and so is a
// bad variable with no --codepage.
TEST(CommandLine, CodePageFromOptionOrVariable) {
    struct Case {
        std::vector<const char*> argv;
        const char* variable;
        bool runs;
        int status;
        int codePage;
        std::string errStart;
    };
    const Case cases[] = {
        {{"varnoset"}, nullptr, true, 0, 437, ""},
        {{"varnoset"}, "", true, 0, 437, ""},
        {{"varnoset"}, "866", true, 0, 866, ""},
        {{"varnoset", "--codepage", "852"}, nullptr, true, 0, 852, ""},
        {{"varnoset", "--codepage=1125"}, nullptr, true, 0, 1125, ""},
        {{"varnoset", "--codepage", "850"}, "866", true, 0, 850, ""},
        {{"varnoset", "--codepage", "437"}, "999", true, 0, 437, ""},
        {{"varnoset", "--codepage", "865", "--codepage", "857"}, nullptr, true, 0, 857, ""},
        {{"varnoset"},
         "999",
         false,
         2,
         437,
         "varnoset: unknown code page '999' in VARNOSET_CODEPAGE (known: 437, 850, 852, 857, 860, "
         "863, 865, 866, 1125)\nTry 'varnoset --help'"},
        {{"varnoset", "--codepage", "1251"},
         "866",
         false,
         2,
         0,
         "varnoset: unknown code page '1251' in --codepage"},
        {{"varnoset", "--codepage", "866x"}, nullptr, false, 2, 0, "varnoset: unknown code page"},
        {{"varnoset", "--codepage", ""}, nullptr, false, 2, 0, "varnoset: unknown code page ''"},
        {{"varnoset", "--codepage", "-866"}, nullptr, false, 2, 0, "varnoset: unknown code page"},
        {{"varnoset", "--codepage", "+866"}, nullptr, false, 2, 0, "varnoset: unknown code page"},
        {{"varnoset", "--codepage", " 866"}, nullptr, false, 2, 0, "varnoset: unknown code page"},
        {{"varnoset", "--codepage", "0000000000000000000866"}, nullptr, true, 0, 866, ""},
        {{"varnoset", "--codepage", "99999999999999999999"},
         nullptr,
         false,
         2,
         0,
         "varnoset: unknown code page"},
        {{"varnoset"}, "01125", true, 0, 1125, ""},
        {{"varnoset", "--codepage"}, nullptr, false, 2, 437, "varnoset: --codepage needs a code"},
        {{"varnoset", "--codepage", "866", "cv.cfg"},
         nullptr,
         false,
         2,
         866,
         "varnoset: unknown argument 'cv.cfg'"},
    };
    for (const auto& c : cases) {
        const CommandLine result =
            parseCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), c.variable);
        std::string what;
        for (const char* a : c.argv) what += std::string(a) + " ";
        what += c.variable ? std::string("VARNOSET_CODEPAGE=") + c.variable : "(unset)";
        EXPECT_EQ(result.runProgram, c.runs) << what;
        EXPECT_EQ(result.status, c.status) << what;
        if (c.status == 0) {
            EXPECT_EQ(result.codePage, c.codePage) << what;
        }
        EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << what;
    }
    // With an option that answers, the code page is still checked.
    const char* help[] = {"varnoset", "--codepage", "866", "--help"};
    EXPECT_EQ(parseCommandLine(4, help).status, 0);
    EXPECT_EQ(parseCommandLine(4, help).out.substr(0, 6), "Usage:");
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnError) {
    const char* argv[] = {"varnoset", "--version"};
    const CommandLine version = parseCommandLine(2, argv);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    // Every write to /dev/full fails for lack of space. So short a text can wait in the stream's
    // buffer, where the failure shows only once it is flushed, so the status 1 below depends on
    // the answer being pushed out before it is judged.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr) << "/dev/full is missing";
    EXPECT_EQ(answerCommandLine(version, full, err), 1);
    std::fclose(full);

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Uses the same error stream as the failed call, so the comparison at the end also proves that
    // a successful answer adds nothing to it.
    EXPECT_EQ(answerCommandLine(version, out, err), 0);
    auto contents = [](std::FILE* f) {
        // A stream that was just written must be repositioned before it is read; rewind does that
        // and flushes the pending text.
        std::rewind(f);
        std::string text;
        // The character is kept as an int so that EOF stays distinct from a byte of 0xFF.
        for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
        return text;
    };
    EXPECT_EQ(contents(out), "varnoset 1.01\n");
    EXPECT_EQ(contents(err), "varnoset: write error: No space left on device\n");
    std::fclose(out);
    std::fclose(err);
}
