#include <gtest/gtest.h>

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
    for (const char* needle : {"cv.cfg", "new.cfg", "backup.cfg", "cv.log", "Alt+1 ... Alt+7",
                               "Exit status", "current directory", "VARNOSET_MOUSE=0"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
}
