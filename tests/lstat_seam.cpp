#include "tests/lstat_seam.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct Failure {
    std::string name;
    int count = 0;
    int error = 0;
    std::function<void()> act;
};

Failure& planned() {
    static Failure failure;
    return failure;
}

}  // namespace

void failLstatOf(const char* name, int count, int error) {
    planned() = {name, count, error, nullptr};
}

void beforeLstatOf(const char* name, int count, std::function<void()> act) {
    planned() = {name, count, 0, std::move(act)};
}

// As with rename: the test program's lstat takes the C library's place and
// hands on to it.
extern "C" int lstat(const char* __restrict path, struct stat* __restrict st) noexcept {
    using Lstat = int (*)(const char*, struct stat*);
    static const auto real = reinterpret_cast<Lstat>(dlsym(RTLD_NEXT, "lstat"));
    Failure& failure = planned();
    if (failure.count > 0 && failure.name == path && --failure.count == 0) {
        if (auto act = std::exchange(failure.act, nullptr)) {
            act();
        } else {
            errno = failure.error;
            return -1;
        }
    }
    return real(path, st);
}
