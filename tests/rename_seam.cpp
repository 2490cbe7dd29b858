#include "tests/rename_seam.h"

#include <dlfcn.h>

#include <cstdio>
#include <utility>

namespace {

std::function<void(const char*, const char*)>& pendingAct() {
    static std::function<void(const char*, const char*)> act;
    return act;
}

}  // namespace

void beforeNextRename(std::function<void(const char* from, const char* to)> act) {
    pendingAct() = std::move(act);
}

// The test program's own rename takes the place of the C library's, for the
// store linked into it and for everything else; it hands on to the real one.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (auto act = std::exchange(pendingAct(), nullptr)) act(from, to);
    return real(from, to);
}
