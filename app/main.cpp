#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/main_flow.h"
#include "console/console.h"
#include "console/terminal_backend.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.runProgram) return answerCommandLine(commandLine, stdout, stderr);
    std::string error;
    auto backend = createTerminalBackend(error);
    if (!backend) {
        std::fprintf(stderr, "varnoset: %s\n", error.c_str());
        return 1;
    }
    installBackend(std::move(backend));
    int status = 0;
    ExitView view = ExitView::cleared;
    try {
        status = runProgram();
        view = exitViewAfterRun();
    } catch (const ProgramEnd& end) {
        status = end.status;
        view = end.view;
    }
    leaveConsole(view);
    return status;
}
