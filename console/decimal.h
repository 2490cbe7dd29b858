// The one reader of decimal numbers, for the file's values, the command line,
// the environment and the terminal's strings alike.
#pragma once

#include <cstddef>
#include <string_view>

struct DecimalRead {
    int value = 0;           // 0 when there are no digits
    std::size_t digits = 0;  // how many characters were digits
};

// The run of digits '0' to '9' at the front of text, up to the first other
// character. No sign and no blanks are taken; leading zeros count for
// nothing. The value stops growing at most, so no run can overflow; most
// must be at most a tenth of the int range.
constexpr DecimalRead readDecimal(std::string_view text, int most) {
    DecimalRead read;
    for (; read.digits < text.size(); ++read.digits) {
        const char c = text[read.digits];
        if (c < '0' || c > '9') break;
        const int grown = read.value * 10 + (c - '0');
        read.value = grown < most ? grown : most;
    }
    return read;
}
