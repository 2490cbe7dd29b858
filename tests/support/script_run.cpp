#include "tests/support/script_run.h"

#include "app/main_flow.h"

RunResult runScripted() {
    RunResult result;
    try {
        result.status = runProgram();
        result.view = exitViewAfterRun();
    } catch (const ProgramEnd& end) {
        result.status = end.status;
        result.view = end.view;
    } catch (const KeyScriptExhausted&) {
        result.keysRanOut = true;
    }
    return result;
}
