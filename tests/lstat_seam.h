// A seam around lstat(2) in the test program: a test can make one look at a
// name fail with an error no file of its own could give (an I/O error), or
// act just before it, where another user could.
#pragma once

#include <functional>

// The next count-th lstat of name (1: the very next) fails with error;
// the ones before it are made as usual.
void failLstatOf(const char* name, int count, int error);
// The same, but act runs once just before that lstat, which is then made.
void beforeLstatOf(const char* name, int count, std::function<void()> act);
