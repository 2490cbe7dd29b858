#include "tests/support/files_and_table.h"

#include <fstream>
#include <sstream>

#include "config/config_lines.h"

std::optional<std::string> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string readFile(const std::filesystem::path& path) {
    return readBytes(path).value_or("");
}

std::vector<std::string> tableTexts() {
    std::vector<std::string> out;
    for (const auto& line : configLines.lines) out.emplace_back(line.view());
    return out;
}

std::vector<std::string> tableLines() {
    std::vector<std::string> out;
    for (int i = 0; i + 1 < configLines.lineCount; ++i)
        out.emplace_back(configLines.lines[static_cast<std::size_t>(i)].view());
    return out;
}

std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
