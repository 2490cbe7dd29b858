// The whole test program allocates through these: the allocation numbered n
// from now (0 the next one) fails as it does when memory has run out. Which
// of this and failNextAllocations to use: see ui/window.h.
#pragma once

void failAllocationAfter(long n);
void stopFailingAllocations();
