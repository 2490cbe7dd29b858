#include "fuzz/check_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "tests/support/script_run.h"

std::string bytesOf(FuzzInput data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

std::string shown(std::string_view text) {
    std::string out;
    // The cut counts input bytes, before escaping: 200 control bytes still come out as 800
    // characters.
    for (const char c : text.substr(0, std::min<std::size_t>(text.size(), 200))) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so \x1A in a message can only mean the byte 0x1A, not four
        // typed characters.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    if (text.size() > 200) out += "...";
    return '"' + out + '"';
}

bool exists(const char* name) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing; a failed query
    // counts as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

void writeBytes(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void removeScratchFiles() {
    for (const char* name : {configName, newName, backupName, logName}) std::remove(name);
}

std::string textModeRead(std::string_view bytes) {
    std::string text;
    for (const char c : bytes.substr(0, bytes.find(ctrlZ)))
        if (c != '\r') text += c;
    return text;
}

std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        piece += c;
        // A line of 200 characters and its newline gives pieces of 149 and 52; after exactly 149
        // characters the newline becomes a piece of its own.
        if (c == '\n' || piece.size() == 149) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

bool isDeleted(std::string_view piece) {
    return piece.find("*DELETED") != std::string_view::npos;
}

namespace {
bool blank(char c) {
    return c == ' ' || c == '\t';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

bool keywordFirst(std::string_view text, std::string_view keyword) {
    std::size_t i = 0;
    const bool scheme = keyword == "Colors";
    while (i < text.size() && (blank(text[i]) || (scheme && text[i] == '%'))) ++i;
    if (text.substr(i, keyword.size()) != keyword) return false;
    i += keyword.size();
    const char next = i < text.size() ? text[i] : '\0';
    if (keyword == "User") return blank(next);
    if (keyword == "ShiftF1") return !digit(next);
    if (scheme) {
        std::size_t j = i;
        while (j < text.size() && blank(text[j])) ++j;
        return j > i && j < text.size() && digit(text[j]);
    }
    return next == '\0' || next == '\n' || blank(next);
}

bool keptByteForByte(std::string_view bytes) {
    if (bytes.find(ctrlZ) != std::string_view::npos) return false;
    if (bytes.find('\0') != std::string_view::npos) return false;
    if (bytes.find("*DELETED") != std::string_view::npos) return false;
    // Each half of a CR LF looks for the other, so a last line without any line end still passes.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return true;
}

LoadOutcome loadAndCatch() {
    int loaded = 0;
    try {
        if (keysRanOut([&loaded] { loaded = loadConfig(); })) return LoadOutcome::keysRanOut;
    } catch (const ProgramEnd&) {
        return LoadOutcome::refused;
    }
    return loaded == 1 ? LoadOutcome::loaded : LoadOutcome::missing;
}

std::string compareTable(const std::vector<std::string>& pieces) {
    if (configLines.lineCount != static_cast<int>(configLines.lines.size()))
        return "lineCount " + std::to_string(configLines.lineCount) + " but " +
               std::to_string(configLines.lines.size()) + " entries";
    // Beyond this point the table has at least one entry, so the indexing and back() below stay in
    // range.
    if (configLines.lines.size() != pieces.size() + 1)
        return std::to_string(configLines.lines.size()) + " entries for " +
               std::to_string(pieces.size()) + " pieces";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (configLines.lines[i].view() != pieces[i])
            return "entry " + std::to_string(i) + " is " + shown(configLines.lines[i].view()) +
                   ", expected " + shown(pieces[i]);
    if (!configLines.lines.back().empty()) return "the extra last entry is not empty";
    return "";
}
