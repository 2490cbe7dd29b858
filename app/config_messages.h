// What the program says of the load and the save of cv.cfg: the store
// reports, these show it.
#pragma once

#include <cstdio>
#include <string_view>

// Loads cv.cfg: 1 when loaded. When there is none, says so on the top row,
// waits for a key and returns 0 (the run ends). A file that cannot be loaded
// is said the same way and ends the run with status 1. The message stays on
// the top row after the end.
int loadConfig();
// The one save of a run (the store's writeConfig); a failure is said in a
// fatal alert.
void saveConfig(std::string_view newUserBlock);

// What the run has to say once the terminal is given back, in one line on
// err: that the save was done or why it failed (with where any new.cfg it
// left is), or which directory held no cv.cfg. Nothing for a run that came
// to neither. Allocates nothing, so it can follow memory running out.
void reportAfterRun(std::FILE* err);
