#include "editors/user_record.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "config/config_lines.h"
#include "config/line_helpers.h"
#include "console/decimal.h"
#include "editors/editor_state.h"

UserRecord& currentUser = editorState.currentUser;

namespace {

// Calls visit(k, field) for the ten text fields, k = 1 for name on.
template <typename Visit>
void forEachField(Visit visit) {
    for (std::size_t k = 1; k <= userFields.size(); ++k)
        visit(static_cast<int>(k), userFields[k - 1]);
}

bool isTextLine(int line) {
    return line >= 0 && line < lineEnd();
}

// Takes a value from a block line, from its field's start offset on.
// A block line is taken by its place, whatever it holds: one that ends just
// at its start offset gives its last character, as the codec always read it.
void readValue(UserRecord& record, const UserField& field, std::string_view text) {
    const std::size_t from = field.startOffset;
    const bool endsThere = from == text.size() || (from < text.size() && text[from] == '\n');
    if (from > 0 && endsThere && !isBlank(text[from - 1]))
        field.set(record, text.substr(from - 1));
    else
        field.set(record, keywordLineValue(text, from));
}

// A decimal number after leading white space, with an optional sign; no
// digits give 0. Held in 16 bits, so it is kept within their range.
std::int16_t readNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int value = readDecimal(text.substr(i), 32768).value;
    if (negative) value = -value;
    return static_cast<std::int16_t>(std::clamp<int>(value, SHRT_MIN, SHRT_MAX));
}

}  // namespace

void setUserDefaults(UserRecord& record) {
    for (const UserField& field : userFields) field.set(record, field.defaultValue);
}

std::string formatUserBlock(const UserRecord& record) {
    std::string block = keywordLine("User", std::to_string(record.userNumber));
    for (const UserField& field : userFields) block += keywordLine(field.label, field.text(record));
    return block + "\n";
}

std::string takePendingUserBlock() {
    std::string block = newUserPending == 1 ? formatUserBlock(currentUser) : std::string();
    currentUser = UserRecord{};
    return block;
}

namespace {

// Where the block's lines start: the "User" line, then its field lines up
// to the next block or the end of the file (a line longer than one entry is
// one line, so the fields stay in place); -1 for a field the block lacks.
std::array<int, 11> blockLineEntries(int first) {
    std::array<int, 11> entries{};
    entries.fill(-1);
    if (!isTextLine(first)) return entries;
    entries[0] = first;
    const std::vector<int> fields = userFieldLines(first);
    std::copy(fields.begin(), fields.end(), entries.begin() + 1);
    return entries;
}

// The last line the block has: missing field lines go right after it.
int lastBlockLine(const std::array<int, 11>& entries) {
    int last = entries[0];
    for (const int entry : entries)
        if (entry >= 0) last = entry;
    return last;
}

// A field's line in the 12-column form; it always ends its line.
std::string fieldLine(int k, std::string_view value) {
    return keywordLine(userFields[static_cast<std::size_t>(k - 1)].label, value);
}

}  // namespace

void readUserBlock(UserRecord& record) {
    const std::array<int, 11> entries = blockLineEntries(record.blockLine);
    record.userNumber = 0;
    if (entries[0] >= 0) {
        record.userNumber =
            readNumber(keywordValue(lineText(entries[0]), keywordText(userKeyword)));
    }
    forEachField([&](int k, const UserField& field) {
        // A block cut off at the end of the table: the missing lines are empty.
        const int entry = entries[static_cast<std::size_t>(k)];
        if (entry < 0) {
            field.set(record, "\n");
            return;
        }
        readValue(record, field, lineText(entry));
    });
}

void writeUserBlock(UserRecord& record, UserFields accepted) {
    const std::array<int, 11> entries = blockLineEntries(record.blockLine);
    if (entries[0] < 0) return;
    // Fields are read by position: the lines a block cut short lacks are
    // added from the first missing one up to the last accepted, a field not
    // accepted with its bare label.
    std::string added;
    std::size_t keep = 0;
    std::array<std::string, 11> rewrites;
    forEachField([&](int k, const UserField& field) {
        const int entry = entries[static_cast<std::size_t>(k)];
        const bool isAccepted = accepted.test(static_cast<std::size_t>(k - 1));
        if (entry >= 0) {
            // Only the lines given a new value: every other one stays as it is.
            if (isAccepted)
                rewrites[static_cast<std::size_t>(k)] = fieldLine(k, field.text(record));
            return;
        }
        added += fieldLine(k, isAccepted ? field.text(record) : "\n");
        if (isAccepted) keep = added.size();
    });
    // Before the next block, or at the end of the file.
    if (keep > 0)
        insertLines(nextLine(lastBlockLine(entries)), added.substr(0, keep), Rewrite::fieldAdded);
    // Last line first: a long value's line that grows by an entry moves only
    // the lines after it, which are written by then.
    for (std::size_t k = rewrites.size() - 1; k >= 1; --k)
        if (!rewrites[k].empty()) rewriteLine(entries[k], rewrites[k], Rewrite::accepted);
}

bool canKeepField(const UserRecord& record, int k) {
    const std::array<int, 11> entries = blockLineEntries(record.blockLine);
    if (entries[0] < 0) return true;
    if (const int entry = entries[static_cast<std::size_t>(k)]; entry >= 0) {
        // A value that fits its field makes a line of one entry; a long one
        // is written back under the 12-column label, as long as it was read.
        const std::size_t longest =
            fieldLine(k, userFields[static_cast<std::size_t>(k - 1)].text(record)).size();
        return hasRoomFor(entriesFor(longest) - entriesFor(lineLength(entry)));
    }
    int missing = 0;
    for (int i = 1; i <= k; ++i) missing += entries[static_cast<std::size_t>(i)] < 0 ? 1 : 0;
    return hasRoomForLinesAt(nextLine(lastBlockLine(entries)), missing);
}

void storeNewUser(UserRecord& record, int lastBlock) {
    const std::int16_t keptLine = currentUser.blockLine;
    currentUser = record;
    currentUser.blockLine = keptLine;
    // After the last block's own lines; without a block, at the end.
    placeNewUser(lastBlock < lineEnd() ? userBlockEnd(lastBlock) : lineEnd());
}
