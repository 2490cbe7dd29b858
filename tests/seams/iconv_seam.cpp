// Loaded with LD_PRELOAD by the end-to-end tests: a C library whose iconv
// has no converters, so no code page but the built-in 437 can be opened.
#include <iconv.h>

#include <cerrno>

extern "C" iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}
