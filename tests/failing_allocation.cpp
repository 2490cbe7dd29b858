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

// In a file of their own, so that no caller sees the malloc behind new. Every
// form that is not over-aligned is replaced, so that none of them is paired
// with another library's delete (AddressSanitizer checks that they match).
void* operator new(std::size_t size) {
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
