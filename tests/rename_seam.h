// A seam around rename(2), renameat2(2) and link(2) in the test program: a
// test can act in the window between the save's write and its rename, where
// another user could, or make one of them fail as no file of its own could.
#pragma once

#include <functional>

// Runs once, just before the next rename, with its two names.
void beforeNextRename(std::function<void(const char* from, const char* to)> act);
// Runs once, just after the next rename has been made.
void afterNextRename(std::function<void(const char* from, const char* to)> act);
// The next rename is not made and fails with error.
void failNextRename(int error);
// The next link succeeds without linking anything.
void fakeNextLink();
