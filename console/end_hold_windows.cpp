#include <windows.h>

#include "console/end_hold.h"

namespace {
SRWLOCK endLock = SRWLOCK_INIT;
}  // namespace

void holdOffEnd() {
    AcquireSRWLockExclusive(&endLock);
}

void allowEnd() {
    ReleaseSRWLockExclusive(&endLock);
}

// Never given back: the run ends.
void waitForEndAllowed() {
    AcquireSRWLockExclusive(&endLock);
}
