#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"

TEST(CommandLine, ArgumentsAndAnswers) {
    struct Case {
        std::vector<const char*> argv;
        bool runs;
        int status;
        std::string outStart;
        std::string errStart;
    };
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

TEST(CommandLine, HelpNamesTheFilesKeysAndStatuses) {
    const char* argv[] = {"varnoset", "--help"};
    const std::string help = parseCommandLine(2, argv).out;
    for (const char* needle :
         {"Usage: varnoset [-h | --help | --version]", "cv.cfg", "new.cfg", "backup.cfg", "cv.log",
          "Alt+1 ... Alt+7", "Exit status", "current directory", "ESCDELAY", "Ctrl-C",
          "VARNOSET_PALETTE", "NO_COLOR", "VARNOSET_MOUSE=0"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

TEST(CommandLine, AnswerThatCannotBeWrittenIsAnError) {
    const char* argv[] = {"varnoset", "--version"};
    const CommandLine version = parseCommandLine(2, argv);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr) << "/dev/full is missing";
    EXPECT_EQ(answerCommandLine(version, full, err), 1);
    std::fclose(full);

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(answerCommandLine(version, out, err), 0);
    auto contents = [](std::FILE* f) {
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
        return text;
    };
    EXPECT_EQ(contents(out), "varnoset 1.01\n");
    EXPECT_EQ(contents(err), "varnoset: write error: No space left on device\n");
    std::fclose(out);
    std::fclose(err);
}
