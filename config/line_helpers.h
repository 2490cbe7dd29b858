// Taking keyword prefixes and newlines off configuration lines.
#pragma once

#include <cstddef>
#include <span>
#include <string>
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

// A blank of the file's lines: a space or a tab.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The keywords whose lines the editors look for.
enum class Keyword { mood, origin, shiftKey, user, colours, desc };
std::string_view keywordText(Keyword keyword);
// A keyword line begins with its keyword after any blanks (spaces or tabs),
// and the keyword is followed by what it allows: Mood, Origin and Desc a
// blank or the end of the line, User a blank, ShiftF1 anything but a digit.
// A Colors scheme may stand after any mix of blanks and '%' marks, and is
// followed by blanks and a digit. A keyword further on in a line is text.
bool isKeywordText(std::string_view text, Keyword keyword);
// Where a line's value starts: past the first occurrence of keyword that
// ends there or is followed by a blank, and past that one blank; npos when
// there is none.
std::size_t keywordValueStart(std::string_view text, std::string_view keyword);
// The text a slot shows: that keyword and its blank taken out, what stood in
// front of it kept; the text as it is when the keyword is not there.
std::string keywordValue(std::string_view text, std::string_view keyword);
