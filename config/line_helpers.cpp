/*
 * Edits zero-terminated lines in place and finds where the next word or value on a line begins.
 * Both scanners share one loop and report a miss as an ordinary index, so a caller has to look at
 * the character there to learn whether anything was found.
 */
#include "config/line_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr std::size_t workBufferLength = 255;  // characters the result may have

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

void replaceFirst(std::span<char> line, std::string_view pattern, std::string_view replacement) {
    if (line.empty() || pattern.empty()) return;
    // The last byte is kept out of the search, so even a line without a terminator leaves room for
    // one.
    const std::size_t length = strnlen(line.data(), line.size() - 1);
    const std::string_view text(line.data(), length);
    const std::size_t at = text.find(pattern);
    if (at == std::string_view::npos) return;
    std::string result;
    result.reserve(length + replacement.size());
    result.append(text.substr(0, at));
    result.append(replacement);
    result.append(text.substr(at + pattern.size()));
    // Too long a result is cut: neither the work buffer nor the line overflows.
    const std::size_t keep = std::min({result.size(), workBufferLength, line.size() - 1});
    std::memcpy(line.data(), result.data(), keep);
    line[keep] = '\0';
}

namespace {
template <typename Wanted>
std::size_t skipTo(std::string_view text, std::size_t position, Wanted wanted) {
    while (true) {
        // In "ab  \n" from position 2, skipBlanks meets the newline at 4 and returns 3, which is
        // still a blank.
        if (position >= text.size() || text[position] == '\n' || text[position] == '\0')
            return position == 0 ? 0 : std::min(position, text.size()) - 1;
        if (wanted(static_cast<unsigned char>(text[position]))) return position;
        ++position;
    }
}
}  // namespace

std::size_t skipToAlnum(std::string_view text, std::size_t position) {
    return skipTo(text, position, isAsciiAlnum);
}

std::size_t skipBlanks(std::string_view text, std::size_t position) {
    return skipTo(text, position, [](unsigned char c) { return c != ' ' && c != '\t'; });
}
