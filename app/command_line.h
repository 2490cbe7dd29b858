// The command line: no argument (or --codepage N alone) runs the program;
// one of --help, -h and --version answers and ends; anything else is refused.
#pragma once

#include <cstdio>
#include <string>

#include "console/code_page.h"

struct CommandLine {
    bool runProgram = true;
    int status = 0;
    int codePage = defaultCodePage;  // of the file's text
    std::string out;                 // for standard output
    std::string err;                 // for standard error
};

// codePageSetting is VARNOSET_CODEPAGE's value (null or empty: unset);
// --codepage wins over it.
CommandLine parseCommandLine(int argc, const char* const* argv,
                             const char* codePageSetting = nullptr);

// Writes the answer of a command line that does not run the program and gives
// the exit status: 1, with a message on err, when out cannot take it.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);
