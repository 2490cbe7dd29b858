// The backend of the platform the program is built for: the terminal, or
// the Windows console. Only app/main.cpp includes this.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

#ifdef _WIN32
#include "windows_console/windows_console_backend.h"
inline std::unique_ptr<Backend> createPlatformBackend(std::string& error) {
    return createWindowsConsoleBackend(error);
}
#else
#include "terminal/terminal_backend.h"
inline std::unique_ptr<Backend> createPlatformBackend(std::string& error) {
    return createTerminalBackend(error);
}
#endif
