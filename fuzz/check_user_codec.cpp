#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_lines.h"
#include "editors/user_record.h"
#include "fuzz/check_support.h"
#include "fuzz/checks.h"

namespace {

// Field k (1 to 10) as a view and the buffer behind it.
struct FieldView {
    std::string_view text;
    std::size_t bytes;  // the field's buffer, terminator included
    std::span<char> buffer;
};

FieldView field(UserRecord& r, int k) {
    const std::span<char> buffer = userFields[static_cast<std::size_t>(k - 1)].buffer(r);
    return FieldView{std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())),
                     buffer.size(), buffer};
}

void setField(UserRecord& r, int k, std::string_view text) {
    userFields[static_cast<std::size_t>(k - 1)].set(r, text);
}

// The block as text: the table's text before the block line, the block's
// eleven lines (the "User" line and ten value lines, a long line counted
// once), and the text after them. Fewer lines when the table ends first, or
// the next block begins: at its "User" line or the empty line right before.
struct BlockText {
    std::string before;
    std::vector<std::string> lines;
    std::string after;
};

BlockText blockText(const std::vector<std::string>& entries, int blockLine) {
    BlockText text;
    std::string rest;
    for (int i = 0; i + 1 < static_cast<int>(entries.size()); ++i)
        (i < blockLine ? text.before : rest) += entries[static_cast<std::size_t>(i)];
    const auto lineAt = [&](std::size_t at) {
        const std::size_t end = std::min(rest.find('\n', at), rest.size() - 1) + 1;
        return rest.substr(at, end - at);
    };
    std::size_t at = 0;
    while (at < rest.size() && text.lines.size() < 11) {
        const std::string line = lineAt(at);
        if (!text.lines.empty()) {
            const bool nextBlock = keywordFirst(line, "User");
            const std::size_t after = at + line.size();
            if (nextBlock ||
                (line == "\n" && after < rest.size() && keywordFirst(lineAt(after), "User")))
                break;
        }
        text.lines.push_back(line);
        at += line.size();
    }
    text.after = rest.substr(at);
    return text;
}

// What readUserBlock must have left in each field, given the line it came from.
std::string checkReadFields(UserRecord& r, const BlockText& block, bool inContract) {
    for (int k = 1; k <= 10; ++k) {
        const FieldView f = field(r, k);
        const std::string where = "field " + std::to_string(k) + " " + shown(f.text);
        if (f.text.size() >= f.bytes) return where + " is not terminated within its buffer";
        const std::size_t newline = f.text.find('\n');
        if (newline != std::string_view::npos && newline + 1 != f.text.size())
            return where + " holds a newline before its end";
        const std::string_view value = f.text.substr(0, newline);
        if (f.bytes <
            static_cast<std::size_t>(userFields[static_cast<std::size_t>(k - 1)].width) + 2)
            return where + " has less room than its field";
        if (!inContract || static_cast<std::size_t>(k) >= block.lines.size()) {
            if (f.text != "\n") return where + " read from a line the table does not hold";
            continue;
        }
        if (!value.empty() && isBlank(value[0]))
            return where + " starts with the blanks after its label";
        const std::string& source = block.lines[static_cast<std::size_t>(k)];
        if (newline == std::string_view::npos && source.ends_with('\n'))
            return where + " lost the newline of " + shown(source);
        // A value is the rest of its line, however long: none of it is cut.
        if (!std::string_view(source).substr(0, source.find('\n')).ends_with(value))
            return where + " is not the whole rest of " + shown(source);
    }
    return "";
}

}  // namespace

// Input: two bytes choose the block line, one byte says which fields are
// given new values; then the table's text, and after a NUL byte the new
// values, NUL-separated.
std::string checkUserCodec(FuzzInput data) {
    if (data.size() < 3) return "";
    const int chooser = data[0] | (data[1] << 8);
    const int overwrite = data[2];
    const std::string body = bytesOf(data.subspan(3));
    const std::size_t end = body.find('\0');
    std::vector<std::string> pieces = piecesOf(std::string_view(body).substr(0, end));
    std::vector<std::string> values;
    for (std::size_t at = end; at != std::string::npos && at < body.size();) {
        const std::size_t next = body.find('\0', at + 1);
        values.push_back(body.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }

    resetConfigStore();
    configLines.lines.clear();
    for (const auto& piece : pieces) configLines.lines.emplace_back(piece);
    configLines.lines.emplace_back();
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
    const int textLines = configLines.lineCount - 1;
    // From two before the table to one past its extra entry.
    const int blockLine = chooser % (configLines.lineCount + 4) - 2;
    const bool inContract = blockLine >= 0 && blockLine < textLines;

    UserRecord record;
    record.blockLine = static_cast<std::int16_t>(blockLine);
    const std::vector<std::string> before = tableTexts();
    const BlockText read = blockText(before, blockLine);
    readUserBlock(record);
    if (tableTexts() != before) return "readUserBlock changed the table";
    if (auto wrong = checkReadFields(record, read, inContract); !wrong.empty())
        return "readUserBlock: " + wrong;
    const UserRecord asRead = record;

    // New values as the field editor leaves them: within the width, or the
    // length of a longer value as read, and a newline.
    UserFields accepted;
    for (std::size_t v = 0; v < values.size() && v < 10; ++v) {
        if (!(overwrite & (1 << (v % 8)))) continue;
        UserRecord readRecord = asRead;
        const std::string_view readValue = field(readRecord, static_cast<int>(v) + 1).text;
        const std::size_t capacity = std::max(static_cast<std::size_t>(userFields[v].width),
                                              std::min(readValue.find('\n'), readValue.size()));
        std::string value = values[v].substr(0, std::min(values[v].find('\n'), capacity)) + "\n";
        setField(record, static_cast<int>(v) + 1, value);
        accepted.set(v);
    }

    writeUserBlock(record, accepted);
    const std::vector<std::string> after = tableTexts();
    if (configLines.lineCount != static_cast<int>(after.size()))
        return "writeUserBlock left lineCount apart from the table";
    if (!after.back().empty()) return "writeUserBlock wrote the extra last entry";
    for (const auto& entry : after)
        if (entry.size() > 149)
            return "writeUserBlock wrote an entry of " + std::to_string(entry.size());
    if (!inContract) {
        if (after != before) return "writeUserBlock wrote a block the table does not hold";
        return "";
    }
    // A block cut short by the end of the table is given its missing field
    // lines up to the last accepted one: fields are read by position.
    std::size_t lastAccepted = 0;
    for (std::size_t k = 1; k <= 10; ++k)
        if (accepted.test(k - 1)) lastAccepted = k;
    const std::size_t lines = std::max(read.lines.size(), lastAccepted + 1);
    const BlockText written = blockText(after, blockLine);
    if (written.before != read.before) return "writeUserBlock changed text before its block";
    if (written.lines.size() != lines)
        return "writeUserBlock wrote " + std::to_string(written.lines.size()) +
               " block lines for " + std::to_string(lines);
    for (std::size_t k = 0; k < written.lines.size(); ++k) {
        // A line given no new value stays as it stands; one that lines now
        // follow gains the newline they need.
        // The keyword and its padding, then the value as it stands.
        const auto labelled = [k](std::string_view value) {
            std::string line = keywordLine(userFields[k - 1].label, "");
            line.pop_back();
            return line + std::string(value);
        };
        std::string expected = k > 0 && accepted.test(k - 1)
                                   ? labelled(field(record, static_cast<int>(k)).text)
                               : k < read.lines.size() ? read.lines[k]
                                                       : labelled("\n");
        if (k + 1 < lines && !expected.ends_with('\n')) expected += '\n';
        // The file's last line without line end keeps it so.
        const bool lastWithoutEnd = k + 1 == lines && k + 1 == read.lines.size() &&
                                    read.after.empty() && !read.lines[k].ends_with('\n');
        if (lastWithoutEnd && expected.ends_with('\n')) expected.pop_back();
        if (written.lines[k] != expected)
            return "writeUserBlock wrote " + shown(written.lines[k]) + ", expected " +
                   shown(expected);
    }
    if (written.after != read.after)
        return "writeUserBlock changed text after its block: " + shown(written.after) + ", was " +
               shown(read.after);

    // Read back, a value that does not begin with a blank comes out as it
    // went in: the one read, or the one written.
    UserRecord again;
    again.blockLine = static_cast<std::int16_t>(blockLine);
    readUserBlock(again);
    UserRecord first = asRead;
    for (int k = 1; k <= 10; ++k) {
        std::string was(
            field(accepted.test(static_cast<std::size_t>(k - 1)) ? record : first, k).text);
        if (was.size() < 2 || isBlank(was[0]) || static_cast<std::size_t>(k) >= lines) continue;
        // The file's last line gained the newline the added lines need.
        if (static_cast<std::size_t>(k) + 1 < lines && !was.ends_with('\n')) was += '\n';
        // An accepted value on a last line without line end is saved without,
        // and reads back whole without it, however long.
        if (accepted.test(static_cast<std::size_t>(k - 1)) &&
            !written.lines[static_cast<std::size_t>(k)].ends_with('\n') && was.ends_with('\n'))
            was.pop_back();
        if (field(again, k).text != was)
            return "field " + std::to_string(k) + " " + shown(was) + " read back as " +
                   shown(field(again, k).text);
    }
    return "";
}
