#include <gtest/gtest.h>

#include <string>

#include "config/line_helpers.h"

TEST(ReplaceFirst, TableOfCases) {
    struct Case {
        const char* line;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"Mood Happy\n", "Mood ", "", "Happy\n"},
        {"no keyword here\n", "Mood ", "", "no keyword here\n"},
        {"Desc A Desc B\n", "Desc ", "", "A Desc B\n"},
        {"value\n", "\n", "", "value"},
        {"unchanged\n", "", "X", "unchanged\n"},
        // The first occurrence goes, even when it is not at the start.
        {"% Mood Happy\n", "Mood ", "", "% Happy\n"},
        {"abc", "b", "XYZ", "aXYZc"},
    };
    for (const auto& c : cases) {
        FixedText<150> line(c.line);
        replaceFirst(line, c.pattern, c.replacement);
        EXPECT_EQ(line.view(), c.expected) << "line: " << c.line << " pattern: " << c.pattern;
    }
}

TEST(ReplaceFirst, LongResultIsCutToTheBuffer) {
    FixedText<10> line("abcdefgh");
    replaceFirst(line, "d", "0123456789");
    EXPECT_EQ(line.view(), "abc012345");
}

TEST(SkipToAlnum, TableOfCases) {
    struct Case {
        std::string text;
        std::size_t from;
        std::size_t expected;
    };
    const Case cases[] = {
        {"Name          7\n", 4, 14},
        {"Name  ,.;-\n", 4, 9},              // only punctuation: the last before the newline
        {"Name\n", 4, 3},                    // at the newline: one before it
        {"PktPwd      \x82\xC4x\n", 6, 14},  // code page 437 letters are not letters here
        {"ab", 2, 1},                        // at the end of a text without newline
        {"\n", 0, 0},                        // never before the start
        {"Nam\n", 9, 3},                     // from beyond the end: the last character
    };
    for (const auto& c : cases)
        EXPECT_EQ(skipToAlnum(c.text, c.from), c.expected) << "text: " << c.text;
}
