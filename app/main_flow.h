// The order of a run: splash, start choice, load, the chosen road, the end.
#pragma once

#include "console/console.h"

// Returns the exit status; a fatal alert ends the run through ProgramEnd.
int runProgram();
// What the terminal should show once the run has ended this way.
ExitView exitViewAfterRun();
