#include "tests/rename_seam.h"

#include <dlfcn.h>
#include <fcntl.h>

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

int& failure() {
    static int error = 0;
    return error;
}

bool& linkFaked() {
    static bool faked = false;
    return faked;
}

// Either rename, with the acts and the failure planned for it.
template <typename Real>
int renamed(const char* from, const char* to, Real real) {
    if (auto act = std::exchange(actBefore(), nullptr)) act(from, to);
    if (const int error = std::exchange(failure(), 0)) {
        errno = error;
        return -1;
    }
    const int result = real();
    const int error = errno;
    if (auto act = std::exchange(actAfter(), nullptr)) act(from, to);
    errno = error;
    return result;
}

}  // namespace

void beforeNextRename(std::function<void(const char* from, const char* to)> act) {
    actBefore() = std::move(act);
}

void afterNextRename(std::function<void(const char* from, const char* to)> act) {
    actAfter() = std::move(act);
}

void failNextRename(int error) {
    failure() = error;
}

void fakeNextLink() {
    linkFaked() = true;
}

// The test program's own rename takes the place of the C library's, for the
// store linked into it and for everything else; it hands on to the real one.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return renamed(from, to, [&] { return real(from, to); });
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned flags) noexcept {
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    return renamed(from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to,
                      int flags) noexcept {
    using Link = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    if (std::exchange(linkFaked(), false)) return 0;
    return real(fromDir, from, toDir, to, flags);
}
