// The end of a run over a key script, the one way the tests and the fuzz
// checks catch it.
#pragma once

#include "console/console.h"
#include "tests/support/headless_backend.h"

// Runs the call; true when it was still waiting for a key as the script ran
// out (the screen then shows that moment).
template <typename Call>
bool keysRanOut(Call&& call) {
    try {
        call();
    } catch (const KeyScriptExhausted&) {
        return true;
    }
    return false;
}

struct RunResult {
    int status = -1;
    ExitView view = ExitView::cleared;
    bool keysRanOut = false;
};
// Runs the whole program over the backend installed, to its end or to the end
// of its key script.
RunResult runScripted();
