#include "config/config_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "config/store_state.h"

StoreState storeState;
ConfigLines& configLines = storeState.configLines;
std::int16_t& newUserPending = storeState.newUserPending;
std::int16_t& newUserIndex = storeState.newUserIndex;
RewriteWatcher& rewriteWatcher = storeState.rewriteWatcher;

namespace {

void appendWithCrLf(std::string& out, std::string_view text) {
    std::size_t newline;
    while ((newline = text.find('\n')) != std::string_view::npos) {
        out.append(text.substr(0, newline));
        out.append("\r\n");
        text.remove_prefix(newline + 1);
    }
    out.append(text);
}

// The entries that hold file text: all but the empty extra one.
int textEntries(const ConfigLines& table) {
    return std::clamp<int>(table.lineCount - 1, 0, static_cast<int>(table.lines.size()));
}

const ConfigLine& entryOf(const ConfigLines& table, int index) {
    return table.lines[static_cast<std::size_t>(index)];
}

// The one test of where a line ends: an entry that holds text but no
// newline goes on in the next one.
bool continues(const ConfigLines& table, int index) {
    if (index <= 0 || index >= textEntries(table)) return false;
    const ConfigLine& before = entryOf(table, index - 1);
    return !before.empty() && !before.view().ends_with('\n');
}

bool startsLine(const ConfigLines& table, int index) {
    return !entryOf(table, index).empty() && !continues(table, index);
}

int lineAtOrAfter(const ConfigLines& table, int index) {
    while (index < textEntries(table) && !startsLine(table, index)) ++index;
    return std::min(index, textEntries(table));
}

// The entry after the last one of the line whose first entry is line.
int lineEndOf(const ConfigLines& table, int line) {
    int end = line + 1;
    while (continues(table, end)) ++end;
    return end;
}

int nextLineOf(const ConfigLines& table, int line) {
    return lineAtOrAfter(table, lineEndOf(table, line));
}

std::string lineTextOf(const ConfigLines& table, int line) {
    std::string text;
    for (int i = line; i < lineEndOf(table, line); ++i) text += entryOf(table, i).view();
    return text;
}

ConfigLine& entry(int index) {
    return configLines.lines[static_cast<std::size_t>(index)];
}

// Makes count empty entries in front of entry at; a pending block at or
// after at keeps its place among the lines.
void insertEntries(int at, int count) {
    if (count <= 0) return;
    auto& lines = configLines.lines;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count),
                 ConfigLine());
    configLines.lineCount = static_cast<std::int16_t>(lines.size());
    if (newUserPending == 1 && newUserIndex >= at)
        newUserIndex = static_cast<std::int16_t>(newUserIndex + count);
}

// Gives the last line its newline, a full entry growing by one, so that
// lines can follow it; true when that is done and count more entries fit too.
bool endOfTableEndsLine(int count) {
    if (!hasRoomForLinesAt(lineEnd(), count)) return false;
    const int last = previousLine(lineEnd());
    if (last >= 0 && !lineText(last).ends_with('\n'))
        rewriteLine(last, lineText(last) + "\n", Rewrite::lineEnded);
    return true;
}

}  // namespace

namespace {

// Pieces end after a newline or at 149 characters; at most limit + 1 of them.
std::vector<ConfigLine> piecesOf(std::string_view text, std::size_t limit) {
    std::vector<ConfigLine> pieces;
    // Room for the load's empty extra entry too, so the table is never moved.
    pieces.reserve(std::min<std::size_t>(
        limit + 2, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 2));
    while (!text.empty() && pieces.size() <= limit) {
        const std::size_t window = std::min(text.size(), linePieceLength);
        const void* newline = std::memchr(text.data(), '\n', window);
        const std::size_t length =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1
                    : window;
        pieces.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return pieces;
}

}  // namespace

std::vector<ConfigLine> splitIntoPieces(std::string_view bytes, std::size_t limit) {
    std::string_view text = bytes.substr(0, bytes.find(endOfFile));
    std::string withoutReturns;
    if (text.find('\r') != std::string_view::npos) {
        withoutReturns.reserve(text.size());
        std::remove_copy(text.begin(), text.end(), std::back_inserter(withoutReturns), '\r');
        text = withoutReturns;
    }
    return piecesOf(text, limit);
}

std::vector<bool> normalSaveEntries(const ConfigLines& table) {
    const auto written = static_cast<std::size_t>(textEntries(table));
    std::vector<bool> kept(written, true);
    for (int start = 0; start < static_cast<int>(written);) {
        const int end = lineEndOf(table, start);
        // On the whole line: the mark may span two of its entries.
        if (lineTextOf(table, start).find("*DELETED") != std::string::npos)
            std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start),
                      kept.begin() + static_cast<std::ptrdiff_t>(end), false);
        start = end;
    }
    return kept;
}

std::string renderConfig(const ConfigLines& table, bool userPending, int userIndex,
                         std::string_view userBlock) {
    std::string out;
    out.reserve(table.lines.size() * 48);
    const int written = textEntries(table);
    if (!userPending) {
        const std::vector<bool> kept = normalSaveEntries(table);
        for (int i = 0; i < written; ++i)
            if (kept[static_cast<std::size_t>(i)])
                appendWithCrLf(out, table.lines[static_cast<std::size_t>(i)].view());
        return out;
    }
    // A block index past the table (a block cut off at the end) puts the new
    // block last; a negative one puts it first.
    const int at = std::clamp(userIndex, 0, std::max(written, 0));
    for (int i = 0; i < at; ++i)
        appendWithCrLf(out, table.lines[static_cast<std::size_t>(i)].view());
    // The block starts a line of its own, even after a last line without one.
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    appendWithCrLf(out, userBlock);
    for (int i = at; i < written; ++i)
        appendWithCrLf(out, table.lines[static_cast<std::size_t>(i)].view());
    return out;
}

int firstLine() {
    return lineAtOrAfter(configLines, 0);
}

int nextLine(int line) {
    return nextLineOf(configLines, line);
}

int lineEnd() {
    return textEntries(configLines);
}

int previousLine(int line) {
    int previous = -1;
    for (int i = firstLine(); i < line && i < lineEnd(); i = nextLine(i)) previous = i;
    return previous;
}

int linesAfter(int line, int count) {
    for (int k = 0; k < count && line < lineEnd(); ++k) line = nextLine(line);
    return std::min(line, lineEnd());
}

std::string lineText(int line) {
    return lineTextOf(configLines, line);
}

std::size_t lineLength(int line) {
    return lineText(line).size();
}

bool lineHolds(int line, std::string_view word) {
    return entry(line).contains(word);
}

bool isCommentLine(int line) {
    return entry(line)[0] == '%';
}

namespace {

// A line's text as far as a keyword test needs it: its first entry, or the
// whole line when that entry is too full to tell.
std::string_view keywordPart(int line, std::string& whole) {
    const std::string_view first = entry(line).view();
    if (first.size() < linePieceLength || first.ends_with('\n')) return first;
    whole = lineText(line);
    return whole;
}

// '%' in front of a keyword line: a commented line inside a block.
bool isCommentedKeywordLine(int line, Keyword keyword) {
    std::string whole;
    const std::string_view text = keywordPart(line, whole);
    return text.starts_with('%') && isKeywordText(text.substr(1), keyword);
}

}  // namespace

bool isKeywordLine(int line, Keyword keyword) {
    std::string whole;
    return isKeywordText(keywordPart(line, whole), keyword);
}

std::string keywordLine(std::string_view keyword, std::string_view value) {
    std::string line(keyword);
    line.append(keyword.size() < keywordColumn ? keywordColumn - keyword.size() : 1, ' ');
    line += value;
    if (!line.ends_with('\n')) line += '\n';
    return line;
}

std::string keywordLineValue(std::string_view text, std::size_t from) {
    const std::size_t first = text.find_first_not_of(" \t", std::min(from, text.size()));
    // Nothing before the line's end: an empty value, with the line's newline;
    // blanks that end the file's last line read as one too.
    if (first == std::string_view::npos || text[first] == '\n') {
        const bool newline = first != std::string_view::npos || text.ends_with('\n') ||
                             (from <= text.size() && !text.empty() && isBlank(text.back()));
        return newline ? "\n" : "";
    }
    const std::string_view rest = text.substr(skipBlanks(text, from));
    std::string value(rest.substr(0, rest.find('\n')));
    // The file's last line may have no newline.
    if (value.size() < rest.size()) value += '\n';
    return value;
}

int findKeywordLine(Keyword keyword, int from) {
    int line = lineAtOrAfter(configLines, std::max(from, 0));
    while (line < lineEnd() && !isKeywordLine(line, keyword)) line = nextLine(line);
    return line;
}

int findBlock(Keyword keyword) {
    const bool needsPair = keyword == Keyword::mood || keyword == Keyword::origin;
    for (int line = findKeywordLine(keyword); line < lineEnd();
         line = findKeywordLine(keyword, nextLine(line))) {
        const int next = nextLine(line);
        if (!needsPair || (next < lineEnd() &&
                           (isKeywordLine(next, keyword) || isCommentedKeywordLine(next, keyword))))
            return line;
    }
    return -1;
}

std::vector<int> userFieldLines(int blockLine) {
    std::vector<int> fields;
    if (blockLine < 0 || blockLine >= lineEnd()) return fields;
    for (int line = nextLine(blockLine); fields.size() < 10 && line < lineEnd();
         line = nextLine(line)) {
        if (isKeywordLine(line, Keyword::user)) break;
        const int next = nextLine(line);
        if (lineText(line) == "\n" && next < lineEnd() && isKeywordLine(next, Keyword::user)) break;
        fields.push_back(line);
    }
    return fields;
}

int userBlockEnd(int blockLine) {
    const std::vector<int> fields = userFieldLines(blockLine);
    const int after = nextLine(fields.empty() ? blockLine : fields.back());
    return after < lineEnd() && lineText(after) == "\n" ? nextLine(after) : after;
}

bool hasRoomFor(int count) {
    const int pending = newUserPending == 1 ? newUserBlockLines : 0;
    return count <= 0 ||
           static_cast<int>(configLines.lines.size()) + pending + count <= maxLinePieces + 1;
}

int entriesFor(std::size_t length) {
    return std::max<int>(1, static_cast<int>((length + linePieceLength - 1) / linePieceLength));
}

bool hasRoomForLinesAt(int at, int count) {
    if (at < lineEnd()) return hasRoomFor(count);
    const int last = previousLine(lineEnd());
    const bool needsNewline = last >= 0 && !lineText(last).ends_with('\n');
    const int grows = needsNewline && entry(lineEnd() - 1).size() == linePieceLength ? 1 : 0;
    return hasRoomFor(count + grows);
}

bool rewriteLine(int line, std::string_view text, Rewrite why) {
    const int end = lineEndOf(configLines, line);
    // A last line without line end keeps it so: the field editor's newline
    // is no part of the value.
    if (why != Rewrite::lineEnded && text.ends_with('\n') && nextLine(line) >= lineEnd() &&
        !lineText(line).ends_with('\n'))
        text.remove_suffix(1);
    const int have = end - line;
    const int needed = entriesFor(text.size());
    if (!hasRoomFor(needed - have)) return false;
    if (rewriteWatcher) rewriteWatcher(why, line);
    if (needed > have) insertEntries(end, needed - have);
    for (int i = line; i < line + std::max(needed, have); ++i) {
        const std::size_t piece = std::min(text.size(), linePieceLength);
        entry(i) = text.substr(0, piece);
        text.remove_prefix(piece);
    }
    return true;
}

bool commentOutLine(int line) {
    return rewriteLine(line, "% " + lineText(line), Rewrite::commentOut);
}

bool insertLines(int at, std::string_view text, Rewrite why) {
    // The text as it stands: it is no file, so a Ctrl-Z or CR in it ends nothing.
    const std::vector<ConfigLine> pieces = piecesOf(text, static_cast<std::size_t>(-1));
    const int count = static_cast<int>(pieces.size());
    if (at >= lineEnd()) {
        if (!endOfTableEndsLine(count)) return false;
        at = lineEnd();
    } else if (!hasRoomFor(count)) {
        return false;
    }
    if (rewriteWatcher) rewriteWatcher(why, at);
    insertEntries(at, count);
    for (int i = 0; i < count; ++i) entry(at + i) = pieces[static_cast<std::size_t>(i)].view();
    return true;
}

int newBlockPosition(int index) {
    const int end = lineEnd();
    index = std::clamp(index, 0, end);
    // An entry emptied by a rewrite ends no line of its own but continues
    // none either: a block may stand right after it.
    while (index < end && continues(configLines, index)) ++index;
    if (index == end) {
        endOfTableEndsLine(0);
        return lineEnd();
    }
    return index;
}

void placeNewUser(int index) {
    if (rewriteWatcher) rewriteWatcher(Rewrite::newUser, index);
    const int position = newBlockPosition(index);
    newUserIndex = static_cast<std::int16_t>(position);
    newUserPending = 1;
}

void releaseConfigTable() noexcept {
    std::vector<ConfigLine>().swap(configLines.lines);
    configLines.lineCount = 0;
}

void resetConfigStore() {
    storeState = StoreState{};
}
