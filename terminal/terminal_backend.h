// The backend for a real terminal, over ncursesw.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

// Null, with a one-line reason in error, when standard input or output is not
// a terminal or TERM cannot be used. Takes over the terminal on success; the
// terminal is given back by Backend::leave, by the destructor, or (for a
// fatal signal) by the signal handler, which then re-raises the signal.
std::unique_ptr<Backend> createTerminalBackend(std::string& error);
