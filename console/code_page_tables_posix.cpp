#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "console/code_page_tables.h"

// Each upper-half byte through iconv.
bool readCodePageTable(int number, std::array<char32_t, 128>& upper, std::string& error) {
    const std::string name = "CP" + std::to_string(number);
    iconv_t converter = ::iconv_open("UTF-32LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        error = "code page " + std::to_string(number) + ": the C library's iconv cannot convert " +
                name + " (" + std::strerror(errno) + ")";
        return false;
    }
    for (int b = 0; b < 128; ++b) {
        char in = static_cast<char>(128 + b);
        std::array<unsigned char, 8> out{};
        char* inAt = &in;
        std::size_t inLeft = 1;
        char* outAt = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size();
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const std::size_t done = ::iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
        upper[b] = 0;
        if (done != static_cast<std::size_t>(-1) && inLeft == 0 && outLeft == 4) {
            upper[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 |
                                             static_cast<std::uint32_t>(out[3]) << 24);
        }
    }
    ::iconv_close(converter);
    return true;
}
