// Taking keyword prefixes and newlines off configuration lines.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "config/fixed_text.h"

// Replaces the first occurrence of pattern in the zero-terminated text held by
// line, in place. An empty pattern is never found. The result is cut to fit
// both the buffer and 255 characters.
void replaceFirst(std::span<char> line, std::string_view pattern, std::string_view replacement);

template <std::size_t N>
FixedText<N>& replaceFirst(FixedText<N>& line, std::string_view pattern,
                           std::string_view replacement) {
    replaceFirst(line.buffer(), pattern, replacement);
    return line;
}

// The first letter or digit at or after position; when the text ends first
// (newline or end), the position just before that end. Never before 0.
std::size_t skipToAlnum(std::string_view text, std::size_t position);
// The first character at or after position that is neither a blank nor a
// tab; when the text ends first, the position just before that end.
std::size_t skipBlanks(std::string_view text, std::size_t position);
