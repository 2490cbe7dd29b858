// What the tests and the fuzz checks both read: files whole, the table the
// load built, and readable text given CR LF line ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file's bytes; none when it cannot be read.
std::optional<std::string> readBytes(const std::filesystem::path& path);
// The same, empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The entries of the table, the empty extra one included.
std::vector<std::string> tableTexts();
// The entries of the table that the save writes back.
std::vector<std::string> tableLines();

// Replaces the LF line ends of readable test text with CR LF.
std::string crlf(std::string_view text);
