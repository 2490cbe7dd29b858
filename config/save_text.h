// The texts of the save's alerts, shared by each platform's save: only the
// store's own file units see it.
#pragma once

#include <string>

// An error's words as the C library on Linux says them (each platform's unit).
const char* systemErrorText(int error);
// An error's text (systemErrorText), marked so that the alert can be fitted.
std::string errorText(int error);
// "what (error text)".
std::string reason(const std::string& what, int error);
// The alert as said: the longest error texts cut (ending in '.') until the
// whole fits the top row.
std::string fitted(const std::string& marked);
