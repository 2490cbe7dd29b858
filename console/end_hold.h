// Where the end of a run from outside (Ctrl-C, Ctrl-Break, the console's
// close) comes on a thread of its own, as it does on Windows, a save holds
// it off until the save is done. Windows alone: on Linux the save blocks
// the signals instead.
#pragma once

// Held from the start of a save to its end.
void holdOffEnd();
void allowEnd();
// The handler that ends the run calls this first: it returns once no save
// runs, and no save starts after it.
void waitForEndAllowed();
