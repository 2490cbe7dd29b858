// The order of a run: splash, start choice, load, the chosen road, the end.
#pragma once

#include <memory>

#include "console/console.h"

// Returns the exit status; a fatal alert ends the run through ProgramEnd.
int runProgram();
// Every program-wide state as at program start, the console on backend: what
// a test or a fuzz run needs before a run of its own.
void resetProgramState(std::unique_ptr<Backend> backend);
// The install road: the wizard, the save and the farewell.
void runInstallRoad();
// What the terminal should show once the run has ended this way.
ExitView exitViewAfterRun();
// The whole run on the installed backend, however it ends: the terminal is
// always given back, and then what the run has to say of its save, or of a
// missing cv.cfg, is said on standard error. An exception that gets this far
// (running out of memory included) is said in one line there too, and the
// status is 1.
int runToEnd();
// Called while an exception is handled: gives the terminal back, says in one
// line on standard error what it was, and returns the status, 1.
int endByException();
