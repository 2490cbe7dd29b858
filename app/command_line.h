// The command line: no argument runs the program; --help and --version answer
// and end; anything else is refused.
#pragma once

#include <string>

struct CommandLine {
    bool runProgram = true;
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

CommandLine parseCommandLine(int argc, const char* const* argv);
