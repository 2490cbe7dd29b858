// The command line: no argument runs the program; one of --help, -h and
// --version answers and ends; anything else is refused.
#pragma once

#include <cstdio>
#include <string>

struct CommandLine {
    bool runProgram = true;
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Writes the answer of a command line that does not run the program and gives
// the exit status: 1, with a message on err, when out cannot take it.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);
