#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/main_flow.h"
#include "app/platform_backend.h"
#include "console/code_page.h"
#include "console/console.h"

namespace {

int run(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, std::getenv("VARNOSET_CODEPAGE"));
    if (!commandLine.runProgram) return answerCommandLine(commandLine, stdout, stderr);
    std::string error;
    // Before the terminal is touched: a code page the C library cannot
    // convert is a bad setting like an unknown one.
    if (!selectFileCodePage(commandLine.codePage, error)) {
        std::fprintf(stderr, "varnoset: %s\n", error.c_str());
        return 2;
    }
    auto backend = createPlatformBackend(error);
    if (!backend) {
        std::fprintf(stderr, "varnoset: %s\n", error.c_str());
        return 1;
    }
    installBackend(std::move(backend));
    return runToEnd();
}

}  // namespace

int main(int argc, char** argv) {
    // Throwing bad_alloc needs memory too: the C++ runtime's reserve for it
    // is taken before main and is empty when that failed. Where even this
    // little is not to be had, nothing after could end the run cleanly.
    if (!roomFor(64 * 1024)) {
        std::fputs("varnoset: out of memory\n", stderr);
        return 1;
    }
    // The command line and the terminal's set-up come before the run: an
    // exception there ends the program the same way.
    try {
        return run(argc, argv);
    } catch (...) {
        return endByException();
    }
}
