// The three texts of a "Desc" line, and the line the echo editor writes.
#pragma once

#include <string>
#include <string_view>

struct EchoFields {
    std::string id;
    std::string description;
    std::string group;
};

// Reads the text after "Desc" and its one blank. The id is the first word,
// whole; in the editor's own layout (the id's padding and the eleven blanks
// all there) the description is what stands from its column on, otherwise
// the words between the id and the last word, which is the group. Every
// character of a word is kept: digits, punctuation and high bytes alike.
EchoFields readEchoFields(std::string_view value);
// "Desc %-20s           %-30s %-20s\n": a longer value is written whole.
std::string formatEchoLine(const EchoFields& fields);
