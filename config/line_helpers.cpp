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
    return skipTo(text, position, [](unsigned char c) { return !isBlank(static_cast<char>(c)); });
}

std::string_view keywordText(Keyword keyword) {
    switch (keyword) {
        case Keyword::mood:
            return "Mood";
        case Keyword::origin:
            return "Origin";
        case Keyword::shiftKey:
            return "ShiftF1";
        case Keyword::user:
            return "User";
        case Keyword::colours:
            return "Colors";
        case Keyword::desc:
            break;
    }
    return "Desc";
}

bool isKeywordText(std::string_view text, Keyword keyword) {
    const std::string_view lead = keyword == Keyword::colours ? " \t%" : " \t";
    text.remove_prefix(std::min(text.find_first_not_of(lead), text.size()));
    const std::string_view word = keywordText(keyword);
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    switch (keyword) {
        case Keyword::user:
            return !text.empty() && isBlank(text[0]);
        case Keyword::shiftKey:
            return text.empty() || !isDecimalDigit(text[0]);
        case Keyword::colours: {
            const std::size_t digit = std::min(text.find_first_not_of(" \t"), text.size());
            return digit > 0 && digit < text.size() && isDecimalDigit(text[digit]);
        }
        default:
            return text.empty() || isBlank(text[0]) || text[0] == '\n';
    }
}

namespace {
// The first occurrence of keyword that ends where the text, its line or a
// word ends; npos when there is none.
std::size_t keywordAt(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return std::string_view::npos;
    for (std::size_t at = text.find(keyword); at != std::string_view::npos;
         at = text.find(keyword, at + 1)) {
        const std::size_t after = at + keyword.size();
        if (after == text.size() || isBlank(text[after]) || text[after] == '\n') return at;
    }
    return std::string_view::npos;
}
}  // namespace

std::size_t keywordValueStart(std::string_view text, std::string_view keyword) {
    const std::size_t at = keywordAt(text, keyword);
    if (at == std::string_view::npos) return at;
    const std::size_t after = at + keyword.size();
    return after < text.size() && isBlank(text[after]) ? after + 1 : after;
}

std::string keywordValue(std::string_view text, std::string_view keyword) {
    const std::size_t start = keywordValueStart(text, keyword);
    if (start == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, keywordAt(text, keyword))) + std::string(text.substr(start));
}
