#include "tests/rename_seam.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

using Act = std::function<void(const char*, const char*)>;

Act& actBefore() {
    static Act act;
    return act;
}

Act& actAfter() {
    static Act act;
    return act;
}

}  // namespace

void beforeNextRename(std::function<void(const char* from, const char* to)> act) {
    actBefore() = std::move(act);
}

void afterNextRename(std::function<void(const char* from, const char* to)> act) {
    actAfter() = std::move(act);
}

// The test program's own rename takes the place of the C library's, for the
// store linked into it and for everything else; it hands on to the real one.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (auto act = std::exchange(actBefore(), nullptr)) act(from, to);
    const int result = real(from, to);
    const int error = errno;
    if (auto act = std::exchange(actAfter(), nullptr)) act(from, to);
    errno = error;
    return result;
}
