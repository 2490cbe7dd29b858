// The backend for the Windows console: the screen in a console screen buffer
// of its own, drawn through the screen writer where the console takes VT
// sequences and cell by cell where it does not; keys from its input records.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

// Null, with a one-line reason in error, when standard input or output is no
// console. Takes the console over on success; it is given back by
// Backend::leave, by the destructor, or by the console's control handler
// (Ctrl-C, Ctrl-Break, the window closed), which then ends the process.
std::unique_ptr<Backend> createWindowsConsoleBackend(std::string& error);
