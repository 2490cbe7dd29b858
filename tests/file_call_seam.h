// A seam around unlink(2) and fsync(2) in the test program: a test can make
// the save's clean-up or its flush of a directory fail as no file of its own
// could.
#pragma once

// Every unlink of name fails with error until this is called again (error
// 0 for none).
void failUnlinkOf(const char* name, int error);
// Every fsync of a directory fails with error until this is called again.
void failDirectorySync(int error);
