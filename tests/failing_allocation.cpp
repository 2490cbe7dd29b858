#include "tests/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {
// Below zero nothing fails.
long allocationsBeforeFailure = -1;
}  // namespace

void failAllocationAfter(long n) {
    allocationsBeforeFailure = n;
}

void stopFailingAllocations() {
    allocationsBeforeFailure = -1;
}

// In a file of their own, so that no caller sees the malloc behind new.
void* operator new(std::size_t size) {
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
