#include "fuzz/checks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/config_messages.h"
#include "app/main_flow.h"
#include "config/config_lines.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/key_decoder.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/field_editor.h"
#include "ui/window.h"

// Present in sanitizer builds only; without it the memory bound is not watched.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr const char* configName = "cv.cfg";
constexpr const char* newName = "new.cfg";
constexpr const char* backupName = "backup.cfg";
constexpr const char* logName = "cv.log";
constexpr char ctrlZ = 0x1A;

std::string bytesOf(FuzzInput data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// Shows a text with its control characters spelled out, cut to a readable length.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, std::min<std::size_t>(text.size(), 200))) {
        const auto byte = static_cast<unsigned char>(c);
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

// --- files of the current directory -----------------------------------------

std::optional<std::string> readBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool exists(const char* name) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
}

void writeBytes(const char* name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void removeScratchFiles() {
    for (const char* name : {configName, newName, backupName, logName}) std::remove(name);
}

// --- what text mode makes of a file --------------------------------------------

// The text a text-mode reader sees: up to a Ctrl-Z, carriage returns dropped.
std::string textModeRead(std::string_view bytes) {
    std::string text;
    for (const char c : bytes.substr(0, bytes.find(ctrlZ)))
        if (c != '\r') text += c;
    return text;
}

// Pieces of at most 149 characters, each ending after a newline.
std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        piece += c;
        if (c == '\n' || piece.size() == 149) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool isDeleted(std::string_view piece) {
    return piece.find("*DELETED") != std::string_view::npos;
}

// Line ends all CR LF, no lone CR, nothing the load or save would drop.
bool keptByteForByte(std::string_view bytes) {
    if (bytes.find(ctrlZ) != std::string_view::npos) return false;
    if (bytes.find('\0') != std::string_view::npos) return false;
    if (bytes.find("*DELETED") != std::string_view::npos) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    }
    return true;
}

std::vector<std::string> tableTexts() {
    std::vector<std::string> out;
    for (const auto& line : configLines.lines) out.emplace_back(line.view());
    return out;
}

// A fresh start of every program-wide state, keys from the script.
void freshRun(std::unique_ptr<Backend> backend) {
    resetProgramState(std::move(backend));
}

enum class LoadOutcome { loaded, missing, refused, keysRanOut };

LoadOutcome loadAndCatch() {
    try {
        return loadConfig() == 1 ? LoadOutcome::loaded : LoadOutcome::missing;
    } catch (const ProgramEnd&) {
        return LoadOutcome::refused;
    } catch (const KeyScriptExhausted&) {
        return LoadOutcome::keysRanOut;
    }
}

// The table as the load must have built it from the pieces, the empty extra
// entry last.
std::string compareTable(const std::vector<std::string>& pieces) {
    if (configLines.lineCount != static_cast<int>(configLines.lines.size()))
        return "lineCount " + std::to_string(configLines.lineCount) + " but " +
               std::to_string(configLines.lines.size()) + " entries";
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

// --- the configuration store ---------------------------------------------------

}  // namespace

std::string checkConfigStore(FuzzInput data) {
    const std::string input = bytesOf(data);
    removeScratchFiles();
    writeBytes(configName, input);
    freshRun(std::make_unique<HeadlessBackend>(std::vector<int>(8, 'x')));

    const LoadOutcome outcome = loadAndCatch();
    if (outcome == LoadOutcome::missing) return "loadConfig found no cv.cfg, but there is one";
    if (outcome == LoadOutcome::keysRanOut) return "loadConfig waited for more than eight keys";
    if (outcome == LoadOutcome::refused) {
        if (readBytes(configName) != input) return "a refused load changed cv.cfg";
        if (exists(newName) || exists(backupName)) return "a refused load wrote a file";
        return "";
    }
    const std::vector<std::string> pieces = piecesOf(textModeRead(input));
    if (auto wrong = compareTable(pieces); !wrong.empty()) return "after the load: " + wrong;

    try {
        saveConfig(takePendingUserBlock());
    } catch (const ProgramEnd&) {
        const bool kept = readBytes(configName) == input && !exists(newName);
        return std::string("the save failed in a scratch directory") +
               (kept ? "" : ", and cv.cfg was not kept");
    } catch (const KeyScriptExhausted&) {
        return "the save waited for a key";
    }

    if (exists(newName)) return "new.cfg was left behind";
    if (readBytes(backupName) != input) return "backup.cfg is not the loaded file";
    // A line holding "*DELETED" in any of its pieces goes whole.
    std::vector<std::string> kept;
    std::string expected;
    for (std::size_t first = 0, end = 0; first < pieces.size(); first = end) {
        bool deleted = false;
        for (end = first; end < pieces.size() && (end == first || !pieces[end - 1].ends_with('\n'));
             ++end)
            deleted = deleted || isDeleted(pieces[end]);
        if (deleted) continue;
        for (std::size_t i = first; i < end; ++i) {
            kept.push_back(pieces[i]);
            expected += withCrLf(pieces[i]);
        }
    }
    const auto saved = readBytes(configName);
    if (!saved) return "cv.cfg is gone after the save";
    if (*saved != expected) return "saved " + shown(*saved) + ", expected " + shown(expected);
    if (keptByteForByte(input) && *saved != input)
        return "a plain CR LF file did not come back whole";

    resetConfigStore();
    if (loadAndCatch() != LoadOutcome::loaded) return "the saved cv.cfg does not load again";
    if (auto wrong = compareTable(kept); !wrong.empty()) return "reloading the save: " + wrong;
    return "";
}

// --- the user block codec --------------------------------------------------------

namespace {

struct FieldInfo {
    const char* label;
    std::size_t capacity;  // characters of the value, newline excluded
};
constexpr std::array<FieldInfo, 10> userFields = {{
    {"Name        ", 30},
    {"Address     ", 20},
    {"Route-To    ", 20},
    {"AreaFixPwd  ", 12},
    {"PktPwd      ", 12},
    {"Highbit     ", 1},
    {"Comment     ", 12},
    {"Arealist    ", 12},
    {"PackType    ", 3},
    {"ReplyAddr   ", 40},
}};

// Field k (1 to 10) as a view and the buffer behind it.
struct FieldView {
    std::string_view text;
    std::size_t bytes;  // the field's buffer, terminator included
    std::span<char> buffer;
};

FieldView field(UserRecord& r, int k) {
    auto of = [](auto& f) {
        return FieldView{std::string_view(f.c_str(), strnlen(f.c_str(), f.capacity + 1)),
                         f.capacity + 1, f.buffer()};
    };
    switch (k) {
        case 1:
            return of(r.name);
        case 2:
            return of(r.address);
        case 3:
            return of(r.routeTo);
        case 4:
            return of(r.areaFixPwd);
        case 5:
            return of(r.pktPwd);
        case 6:
            return of(r.highbit);
        case 7:
            return of(r.comment);
        case 8:
            return of(r.arealist);
        case 9:
            return of(r.packType);
        default:
            return of(r.replyAddr);
    }
}

void setField(UserRecord& r, int k, std::string_view text) {
    auto set = [&](auto& f) { f = text; };
    switch (k) {
        case 1:
            return set(r.name);
        case 2:
            return set(r.address);
        case 3:
            return set(r.routeTo);
        case 4:
            return set(r.areaFixPwd);
        case 5:
            return set(r.pktPwd);
        case 6:
            return set(r.highbit);
        case 7:
            return set(r.comment);
        case 8:
            return set(r.arealist);
        case 9:
            return set(r.packType);
        default:
            return set(r.replyAddr);
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The block as text: the table's text before the block line, the block's
// eleven lines (the "User" line and ten value lines, a long line counted
// once), and the text after them. Fewer lines when the table ends first.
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
    std::size_t at = 0;
    while (at < rest.size() && text.lines.size() < 11) {
        const std::size_t end = std::min(rest.find('\n', at), rest.size() - 1) + 1;
        text.lines.push_back(rest.substr(at, end - at));
        at = end;
    }
    text.after = rest.substr(at);
    return text;
}

// What readUserBlock must have left in each field, given the line it came from.
std::string checkReadFields(UserRecord& r, const BlockText& block, bool inContract) {
    for (int k = 1; k <= 10; ++k) {
        const FieldView f = field(r, k);
        const std::string where = "field " + std::to_string(k) + " " + shown(f.text);
        const std::size_t capacity = userFields[static_cast<std::size_t>(k - 1)].capacity;
        if (f.text.size() >= f.bytes) return where + " is not terminated within its buffer";
        const std::size_t newline = f.text.find('\n');
        if (newline != std::string_view::npos && newline + 1 != f.text.size())
            return where + " holds a newline before its end";
        const std::string_view value = f.text.substr(0, newline);
        if (value.size() > capacity) return where + " is longer than " + std::to_string(capacity);
        if (!inContract || static_cast<std::size_t>(k) >= block.lines.size()) {
            if (f.text != "\n") return where + " read from a line the table does not hold";
            continue;
        }
        if (!value.empty() && isBlank(value[0]))
            return where + " starts with the blanks after its label";
        const std::string& source = block.lines[static_cast<std::size_t>(k)];
        if (newline == std::string_view::npos && (source.ends_with('\n') || source.size() >= 90))
            return where + " lost the newline of " + shown(source);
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

    // New values as the field editor leaves them: within the width, a newline.
    UserFields accepted;
    for (std::size_t v = 0; v < values.size() && v < 10; ++v) {
        if (!(overwrite & (1 << (v % 8)))) continue;
        const std::size_t capacity = userFields[v].capacity;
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
        std::string expected =
            k > 0 && accepted.test(k - 1) ? std::string(userFields[k - 1].label) +
                                                std::string(field(record, static_cast<int>(k)).text)
            : k < read.lines.size() ? read.lines[k]
                                    : std::string(userFields[k - 1].label) + "\n";
        if (k + 1 < lines && !expected.ends_with('\n')) expected += '\n';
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
        if (field(again, k).text != was)
            return "field " + std::to_string(k) + " " + shown(was) + " read back as " +
                   shown(field(again, k).text);
    }
    return "";
}

// --- the key decoder -------------------------------------------------------------

namespace {

constexpr std::array<int, 16> decodedKeys = {
    extendedKey | scan::f1,
    extendedKey | scan::f4,
    extendedKey | scan::f7,
    extendedKey | scan::up,
    extendedKey | scan::down,
    extendedKey | scan::left,
    extendedKey | scan::right,
    extendedKey | scan::pageUp,
    extendedKey | scan::pageDown,
    extendedKey | scan::del,
    extendedKey | otherScan::f12,
    extendedKey | otherScan::home,
    keyEnter,
    keyEscape,
    keyBackspace,
    'a',
};

std::string checkKeyValue(int key) {
    const bool plain = key >= 1 && key <= 255;
    const bool extended = (key & ~0xFF) == extendedKey && (key & 0xFF) >= 1;
    // A pasted character is never a control code: a paste presses no key.
    const bool pasted = isPasted(key) && (key & 0xFF) >= 0x20 && (key & 0xFF) != 0x7F;
    const PointerEvent p = pointerEventOf(key);
    const bool pointer = isPointer(key) && (key & ~0x3FFFF) == pointerInput &&
                         p.kind != static_cast<Pointer>(3) && p.column >= 1 && p.row >= 1;
    const bool refused = key == refusedCharacter || key == (pastedKey | refusedCharacter);
    // Alt+1 to Alt+7 as eight-bit characters: a digit, and no control as text.
    const int digit = (key >> 12) & 7, text = key & 0xFF;
    const bool highAlt = isHighAlt(key) && digit >= 1 && (key & 0x0E00) == 0 &&
                         (text == 0 || (text >= 0x20 && text != 0x7F)) &&
                         !((key & highAltRefused) && text != 0);
    if (plain || extended || pasted || pointer || refused || highAlt) return "";
    return "delivered key " + std::to_string(key);
}

std::string checkSettleTime(const KeyDecoder& decoder) {
    const int ms = decoder.msUntilSettled();
    if (ms == -1) return "";
    if (ms < 1 || ms > KeyDecoder::partialDelayMs)
        return "msUntilSettled() gave " + std::to_string(ms);
    return "";
}

std::size_t allocatedBytes() {
    return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
}

}  // namespace

// Input: one byte gives up to three terminal sequences (length, bytes, key)
// and, in its bits 2 and 3, whether the terminal sends Escape unambiguously
// and reports the mouse from the start; every later byte is fed to the
// decoder, except that 0xFF starts an operation given by the next byte: 0xFF
// feeds 0xFF itself; otherwise its top two bits say 0 and 1 let time pass, 2
// feed the byte after it 256 to 16384 times, 3 with bit 5 set switch the
// unambiguous Escape, with bit 4 the mouse reports, else check that waiting
// msUntilSettled() settles what is pending.
//
// Beside it, two more decoders get the same bytes: one with no time passing
// at all, one with every pause cut below the shortest delay. Both must read
// the same keys at every step: time inside the delays never changes a key,
// so a sequence split by a slow link is never read as something else.
std::string checkKeyDecoder(FuzzInput data) {
    const std::size_t baseline = allocatedBytes();
    KeyDecoder decoder, burst, paused;
    const auto all = [&](auto&& apply) {
        apply(decoder);
        apply(burst);
        apply(paused);
    };
    constexpr int shortestDelay = std::min(KeyDecoder::escapeDelayMs, KeyDecoder::partialDelayMs);
    int pause = 0;  // time passed for the paused decoder since its last byte
    bool unambiguous = false, mouse = false;
    const auto feedAll = [&](std::uint8_t b) {
        all([&](KeyDecoder& d) { d.feed(b); });
        pause = 0;
    };
    std::size_t at = 0;
    auto next = [&](std::uint8_t& byte) {
        if (at >= data.size()) return false;
        byte = data[at++];
        return true;
    };
    std::uint8_t byte = 0;
    if (next(byte)) {
        for (int s = byte % 4; s > 0; --s) {
            std::uint8_t length = 0, keyByte = 0;
            if (!next(length)) break;
            std::string bytes;
            for (int i = length % 12; i > 0 && next(byte); --i) bytes += static_cast<char>(byte);
            if (!next(keyByte)) break;
            all([&](KeyDecoder& d) {
                d.addSequence(bytes, decodedKeys[keyByte % decodedKeys.size()]);
            });
        }
        unambiguous = (byte & 4) != 0;
        mouse = (byte & 8) != 0;
        all([&](KeyDecoder& d) {
            d.setUnambiguousEscape(unambiguous);
            d.setMouseReports(mouse);
        });
    }
    const std::size_t withSequences = allocatedBytes();

    auto drain = [&]() -> std::string {
        while (decoder.hasKey())
            if (auto wrong = checkKeyValue(decoder.takeKey()); !wrong.empty()) return wrong;
        while (burst.hasKey() || paused.hasKey()) {
            if (!burst.hasKey() || !paused.hasKey())
                return "a pause inside the delays changed the number of keys";
            const int a = burst.takeKey(), b = paused.takeKey();
            if (a != b)
                return "a pause inside the delays read " + std::to_string(b) + " for " +
                       std::to_string(a);
        }
        return checkSettleTime(decoder);
    };
    const auto elapse = [&](int ms) {
        decoder.elapse(ms);
        const int cut = std::min(ms, shortestDelay - 1 - pause);
        paused.elapse(cut);
        pause += cut;
    };
    constexpr std::uint8_t operation = 0xFF;
    while (next(byte)) {
        std::uint8_t op = operation;
        if (byte == operation && next(op) && op != operation) {
            const int arg = op & 0x3F;
            switch (op >> 6) {
                case 0:
                    elapse(arg);
                    break;
                case 1:
                    elapse(arg * 16);
                    break;
                case 2:
                    if (!next(byte)) break;
                    for (int i = (arg + 1) * 256; i > 0; --i) {
                        feedAll(byte);
                        if (auto wrong = drain(); !wrong.empty()) return wrong;
                    }
                    break;
                default: {
                    if (arg & 0x20) {
                        unambiguous = !unambiguous;
                        all([&](KeyDecoder& d) { d.setUnambiguousEscape(unambiguous); });
                        break;
                    }
                    if (arg & 0x10) {
                        mouse = !mouse;
                        all([&](KeyDecoder& d) { d.setMouseReports(mouse); });
                        break;
                    }
                    const int ms = decoder.msUntilSettled();
                    if (ms > 0) {
                        KeyDecoder waited = decoder;
                        waited.elapse(ms);
                        if (waited.msUntilSettled() != -1)
                            return "still pending after the " + std::to_string(ms) + " ms it gave";
                    }
                    break;
                }
            }
        } else {
            feedAll(byte);
        }
        if (auto wrong = drain(); !wrong.empty()) return wrong;
        if (baseline && allocatedBytes() > withSequences + 8192)
            return "the decoder holds " + std::to_string(allocatedBytes() - withSequences) +
                   " bytes";
    }
    all([](KeyDecoder& d) { d.elapse(KeyDecoder::partialDelayMs + 1); });
    if (auto wrong = drain(); !wrong.empty()) return wrong;
    if (decoder.msUntilSettled() != -1) return "still pending after the longest delay";
    return "";
}

// --- the whole program -------------------------------------------------------------

namespace {

constexpr int ext(int scanCode) {
    return extendedKey | scanCode;
}

// The keys that steer the program, weighted towards those every screen acts on.
constexpr int steeringKeys[] = {
    keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEnter, keyEscape,
    keyEscape, keyEscape, keyEscape, keyEscape, keyEscape, keyEscape, keyEscape, ext(scan::f1),
    ext(scan::f2), ext(scan::f3), ext(scan::f4), ext(scan::f5), ext(scan::f6), ext(scan::f7),
    ext(scan::f1), ext(scan::f2), ext(scan::f3), ext(scan::f4), ext(scan::f5), ext(scan::f6),
    ext(scan::f7), ext(scan::up), ext(scan::up), ext(scan::up), ext(scan::up), ext(scan::down),
    ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::left),
    ext(scan::left), ext(scan::right), ext(scan::right), ext(scan::right), ext(scan::pageUp),
    ext(scan::pageUp), ext(scan::pageDown), ext(scan::pageDown), ext(scan::del), ext(scan::del),
    ext(scan::del), keyBackspace, keyBackspace, keyBackspace, '1', '2', '3', '4', '5', '6', '7',
    '8', '9', '0', ' ', '%', '.', ':', '*', '-', '/', 'Z', ext(otherScan::f8), ext(otherScan::home),
    ext(otherScan::end), ext(otherScan::insert), 0, 9, 0x1A, 255, 177, 219, 128, 0xE9,
    // Clicks on menu lines, list rows and buttons,
    // the wheel, and pasted text.
    pointerCode(Pointer::click, 5, 13), pointerCode(Pointer::click, 5, 16),
    pointerCode(Pointer::click, 5, 19), pointerCode(Pointer::click, 30, 5),
    pointerCode(Pointer::click, 50, 12), pointerCode(Pointer::click, 20, 12),
    pointerCode(Pointer::wheelUp, 40, 12), pointerCode(Pointer::wheelDown, 40, 12),
    pastedKey | 'p'};
constexpr std::size_t steeringCount = std::size(steeringKeys);
static_assert(steeringCount < 0x5F);
// This script byte types nothing: the next allocation the program makes fails.
constexpr unsigned char failAllocationByte = 0x5F;
constexpr int failAllocation = -1;

// Whatever screen the script ends on, this leaves it and saves where it can.
constexpr int closingKeys[] = {keyEscape, keyEscape, keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEnter,  keyEscape, keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEscape, '1',       keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEscape, keyEscape, keyEnter};
constexpr std::size_t maxScriptKeys = 400;

// A visit to every editor, typed when the input brings no script of its own.
constexpr int tourKeys[] = {
    'x', keyEnter, ext(scan::f1), ext(scan::down), keyEnter, 'M', keyEnter, ext(scan::pageDown),
    keyEscape, ext(scan::f2), ext(scan::pageDown), keyEnter, keyBackspace, keyEnter, keyEscape,
    ext(scan::f3), ext(scan::down), keyEnter, 'S', keyEnter, keyEscape,
    // Once more: a block must be found again after its
    // own rewrite emptied the rest of a long line.
    ext(scan::f1), keyEscape, ext(scan::f2), keyEscape, ext(scan::f4), keyEnter, ext(scan::down),
    keyEnter, 'n', keyEnter, keyEscape, ext(scan::f4), '1', ext(scan::down), keyEnter, keyBackspace,
    keyEnter, keyEscape, ext(scan::f5), ext(scan::right), keyEnter, ext(scan::f6), ext(scan::down),
    keyEnter, keyEscape, ext(scan::f7), ext(scan::down), keyEnter, 'e', keyEnter, keyEscape,
    keyEnter, ext(scan::down), ext(scan::del), keyEnter, ext(scan::pageDown), keyEscape, keyEscape};

// One byte a key: below 0x60 a steering key, 0x5F an allocation that fails,
// from 0x60 on the code page 437 character itself.
std::vector<int> programKeys(std::string_view script) {
    std::vector<int> keys;
    const std::size_t room = maxScriptKeys - std::size(closingKeys);
    for (const char c : script.substr(0, std::min(script.size(), room))) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == failAllocationByte)
            keys.push_back(failAllocation);
        else
            keys.push_back(byte < 0x60 ? steeringKeys[byte % steeringCount] : byte);
    }
    keys.insert(keys.end(), std::begin(closingKeys), std::end(closingKeys));
    return keys;
}

// The screen as text, rows joined by newlines, for finding what it shows.
std::string screenText(const ScreenImage& cells) {
    std::string text;
    for (std::size_t y = 0; y < static_cast<std::size_t>(screenRows); ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(screenColumns); ++x)
            text += static_cast<char>(cells[(y * screenColumns + x) * 2]);
        text += '\n';
    }
    return text;
}

// True when text stands on row y of the screen's text.
bool onRow(const std::string& screen, int y, std::string_view text) {
    const std::size_t from = static_cast<std::size_t>(y - 1) * (screenColumns + 1);
    return screen.substr(from, screenColumns).find(text) != std::string::npos;
}

// Which editor is open is told by its caption on the top row of its frame:
// a row the file's own text never reaches while that window is open.
bool editorOpen(const std::string& screen) {
    return onRow(screen, 1, "Moods -- Varnoset") || onRow(screen, 1, "Origins -- Varnoset") ||
           onRow(screen, 6, "Shift Keys -- Varnoset") ||
           onRow(screen, 5, "User Editor -- Varnoset") ||
           onRow(screen, 1, "Echo Description editor") || onRow(screen, 1, "VNS: Color Editor");
}

// Which user block the user editor has open, as the keys chose it: the
// block a digit picked in "Which one do you want to edit?", unless the
// Add User / Edit User question came after that choice (then a new user).
struct UserChoice {
    long step = 0;
    long question = -1;  // when "Do You Want To:" was last on the screen
    long chosen = -2;    // when a block was chosen
    int block = -1;
    int choosingFrom = 0;  // the blocks the chooser on the screen offers
};
UserChoice userChoice;

struct StepBudgetSpent {};

// Keys from the script, nothing shown or sounded; it notes whether the
// install wizard's first prompt was ever on the screen.
class FuzzBackend : public Backend {
  public:
    FuzzBackend(std::vector<int> keys, std::shared_ptr<bool> wizardSeen)
        : keys_(std::move(keys)), wizardSeen_(std::move(wizardSeen)) {}

    void present(const ScreenImage& cells, int, int, int) override {
        step();
        constexpr std::string_view prompt = "Please Enter Your Name";
        const std::size_t at = (3 * screenColumns + 3) * 2;
        bool same = true;
        for (std::size_t i = 0; i < prompt.size() && same; ++i)
            same = cells[at + i * 2] == static_cast<std::uint8_t>(prompt[i]);
        if (same) *wizardSeen_ = true;
        const std::string text = screenText(cells);
        ++userChoice.step;
        userChoice.choosingFrom = 0;
        // The questions stand over the main menu, never over an editor's
        // window, whose rows may show the same words from the file.
        if (editorOpen(text)) return;
        if (onRow(text, 11, "Do You Want To:")) userChoice.question = userChoice.step;
        const std::size_t row7 = 6 * (screenColumns + 1);
        if (const std::size_t count = text.find("There are ", row7);
            count < row7 + screenColumns && onRow(text, 8, "Which one do you want to edit?"))
            userChoice.choosingFrom = std::atoi(text.c_str() + count + 10);
    }
    int nextKey() override {
        step();
        for (; next_ < keys_.size() && keys_[next_] == failAllocation; ++next_)
            failNextAllocations(1);
        if (next_ == keys_.size()) throw KeyScriptExhausted{};
        const int key = keys_[next_++];
        if (key >= '1' && key < '1' + userChoice.choosingFrom) {
            userChoice.block = key - '1';
            userChoice.chosen = ++userChoice.step;
        }
        return key;
    }
    void bell() override { step(); }
    void tone(int) override { step(); }
    void silence() override { step(); }
    void pause(int) override { step(); }
    void leave(const ScreenImage&, ExitView) override {}

  private:
    // Every wait is for a key or shows something: a run that does far more
    // of them than its script has keys is going round in circles.
    void step() {
        if (++steps_ > 200000) throw StepBudgetSpent{};
    }
    std::vector<int> keys_;
    std::size_t next_ = 0;
    long steps_ = 0;
    std::shared_ptr<bool> wizardSeen_;
};

enum class RunEnd { returned, programEnd, keysRanOut };

bool passesBlockTest(std::string_view piece) {
    return !piece.starts_with('%') && piece.find("User ") != std::string_view::npos;
}

// The check's own reading of a table as lines, written apart from the
// store's so that a fault there is not mirrored here: a line is a non-empty
// entry and the entries that continue it (each after one that holds text but
// no newline); an entry emptied by a rewrite belongs to no line. Lines are
// compared by their place among the lines: a rewrite may grow or shrink a
// line's entries, but never adds or removes a line.
struct TableLines {
    explicit TableLines(std::vector<std::string> entries) : entries_(std::move(entries)) {
        for (int i = lineAtOrAfter(0); i < size(); i = nextLine(i)) starts_.push_back(i);
    }

    int size() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int i) const { return entries_[static_cast<std::size_t>(i)]; }
    bool continues(int i) const {
        return i > 0 && i < size() && !(*this)[i - 1].empty() && !(*this)[i - 1].ends_with('\n');
    }
    bool startsLine(int i) const { return !(*this)[i].empty() && !continues(i); }
    // The entry after the last one of the line that starts at i.
    int lineEnd(int i) const {
        int end = i + 1;
        while (continues(end)) ++end;
        return end;
    }
    // The first entry of the next line at or after entry i; size() when none.
    int lineAtOrAfter(int i) const {
        while (i < size() && !startsLine(i)) ++i;
        return i;
    }
    int nextLine(int i) const { return lineAtOrAfter(lineEnd(i)); }
    bool holds(int i, std::string_view word) const {
        return (*this)[i].find(word) != std::string::npos;
    }
    bool lineHolds(int i, std::string_view word) const {
        for (int j = i; j < lineEnd(i); ++j)
            if (holds(j, word)) return true;
        return false;
    }
    // The lines by their place: lines() of them, line(n) the first entry of
    // the n-th, text(n) all of its entries joined.
    int lines() const { return static_cast<int>(starts_.size()); }
    int line(int n) const { return n < lines() ? starts_[static_cast<std::size_t>(n)] : size(); }
    std::string text(int n) const {
        std::string joined;
        for (int j = line(n); j < lineEnd(line(n)); ++j) joined += (*this)[j];
        return joined;
    }
    // The place of the line that starts at entry i; -1 when none does.
    int placeOf(int i) const {
        const auto at = std::find(starts_.begin(), starts_.end(), i);
        return at == starts_.end() ? -1 : static_cast<int>(at - starts_.begin());
    }

  private:
    std::vector<std::string> entries_;
    std::vector<int> starts_;
};

// The entries of the live table that hold file text.
std::vector<std::string> liveEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i + 1 < configLines.lineCount; ++i)
        entries.emplace_back(configLines.lines[static_cast<std::size_t>(i)].view());
    return entries;
}

// The place of the line the mood editor must force: the first "Mood " line
// of the block, which starts at the first line not commented out that holds
// "Mood" and whose next line does too. A commented-out line is never forced.
int forcedMoodLine(const TableLines& t) {
    for (int n = 0; n + 1 < t.lines(); ++n) {
        if (t[t.line(n)].starts_with('%') || !t.holds(t.line(n), "Mood") ||
            !t.holds(t.line(n + 1), "Mood"))
            continue;
        for (int k = 0, m = n; k < 20 && m < t.lines(); ++k, ++m)
            if (t.holds(t.line(m), "Mood ")) return t[t.line(m)].starts_with('%') ? -1 : m;
        return -1;
    }
    return -1;
}

// A new block at the end of the file: after every line, whatever its length.
constexpr int atTheEnd = -2;

// Where Add User's block must go, by place: twelve lines past the last
// block's "User" line, a long line counted once; at the end without a block.
int addedBlockPlace(const TableLines& t) {
    int last = -1;
    for (int n = 0; n < t.lines(); ++n)
        if (passesBlockTest(t[t.line(n)])) last = n;
    if (last < 0 || last + 12 >= t.lines()) return atTheEnd;
    return last + 12;
}

// The places of the wizard's range of lines (first, one past the last) and
// where its block goes.
struct WizardRange {
    int first = 0, end = 0, place = atTheEnd;
};
WizardRange wizardRange(const TableLines& t) {
    int block = 0;
    while (block < t.lines() && !passesBlockTest(t[t.line(block)])) ++block;
    if (block >= t.lines()) return {};
    const int first = std::max(block - 2, 0);
    return {first, std::min(block + 11, t.lines()), first};
}

// The field labels of a user block, in the 12-column form.
constexpr std::array<std::string_view, 10> blockLabels = {
    "Name        ", "Address     ", "Route-To    ", "AreaFixPwd  ", "PktPwd      ",
    "Highbit     ", "Comment     ", "Arealist    ", "PackType    ", "ReplyAddr   "};

// The places of the lines a slot-list editor lists, row 3 on: of the count
// lines from the block's start (a line not commented out holding keyword,
// with a next line that holds it too when pair), those that hold mark.
std::vector<int> slotLines(const TableLines& t, std::string_view keyword, bool pair,
                           std::string_view mark, int count) {
    std::vector<int> listed;
    for (int n = 0; n < t.lines(); ++n) {
        if (t[t.line(n)].starts_with('%') || !t.holds(t.line(n), keyword)) continue;
        if (pair && (n + 1 >= t.lines() || !t.holds(t.line(n + 1), keyword))) continue;
        for (int m = n; m < n + count && m < t.lines(); ++m)
            if (t.holds(t.line(m), mark)) listed.push_back(m);
        break;
    }
    return listed;
}

// What the run's editors said they rewrote, what the user accepted with
// Enter, and what the check found wrong about it at that moment.
struct RunWatch {
    std::vector<bool> rewritten;          // by place: a scheme switch or an echo edit
    std::map<int, std::string> expected;  // by place: the line an accepted value makes
    std::map<int, std::string> added;     // by line of Add User's block
    bool linesAdded = false;              // field lines added at the end of the file
    int blockPlace = -1;                  // where Add User's block must go
    std::string wrong;
};
RunWatch* watch = nullptr;

bool captionOnRow(int y, std::string_view caption) {
    return onRow(screenText(screenCells), y, caption);
}

// An Enter that closed a field on a text other than the one it showed: the
// line of that row, by the check's own reading of the table, must end up
// holding it in the editor's form.
void watchEnter(int row, std::string_view shown, std::string_view typed) {
    if (!watch || typed == shown) return;
    const TableLines live(liveEntries());
    const std::string value = std::string(typed) + "\n";
    struct SlotEditor {
        int top;
        std::string_view caption, keyword;
        bool pair;
        std::string_view mark, prefix;
        int count;
    };
    constexpr SlotEditor slotEditors[] = {
        {1, "Moods -- Varnoset", "Mood", true, "Mood ", "Mood ", 20},
        {1, "Origins -- Varnoset", "Origin", true, "Origin ", "Origin ", 20},
        {6, "Shift Keys -- Varnoset", "ShiftF1", false, "ShiftF", "", 10},
    };
    for (const SlotEditor& e : slotEditors) {
        if (!captionOnRow(e.top, e.caption)) continue;
        const std::vector<int> listed = slotLines(live, e.keyword, e.pair, e.mark, e.count);
        const auto k = static_cast<std::size_t>(row - 3);
        if (k < listed.size()) watch->expected[listed[k]] = std::string(e.prefix) + value;
        return;
    }
    if (!captionOnRow(5, "User Editor -- Varnoset") || row < 4 || row > 13) return;
    const std::string line = std::string(blockLabels[static_cast<std::size_t>(row - 4)]) + value;
    if (userChoice.question > userChoice.chosen) {
        watch->added[row - 3] = line;
        return;
    }
    for (int n = 0, found = 0; n < live.lines(); ++n)
        if (passesBlockTest(live[live.line(n)]) && found++ == userChoice.block) {
            // Fields are read by position, past the end of the file too.
            watch->expected[n + row - 3] = line;
            return;
        }
}

void watchRewrite(Rewrite why, int entry) {
    if (!watch) return;
    const TableLines live(liveEntries());
    if (why == Rewrite::newUser) {
        watch->blockPlace = addedBlockPlace(live);
        return;
    }
    if (why == Rewrite::fieldAdded) {
        // A block is only ever cut short by the end of the file.
        if (entry != live.size() && watch->wrong.empty())
            watch->wrong = "field lines were added at entry " + std::to_string(entry) +
                           ", not at the end of the file";
        watch->linesAdded = true;
        return;
    }
    const int place = entry >= 0 && entry < live.size() ? live.placeOf(entry) : -1;
    if (place < 0) {
        if (watch->wrong.empty())
            watch->wrong = "an editor rewrote entry " + std::to_string(entry) + ", no line start";
        return;
    }
    if (why == Rewrite::forcedFirst) {
        const int forced = forcedMoodLine(live);
        if (place != forced && watch->wrong.empty())
            watch->wrong = "the first mood was forced on line " + std::to_string(place) + " " +
                           shown(live[entry]) + ", the block's first mood is line " +
                           std::to_string(forced);
        watch->expected[place] = "Mood I Love VNS 1.01\n";
        return;
    }
    // What the user accepted is known from the Enters alone; scheme
    // switches and the echo editor's lines are taken as reported.
    const bool echoLine = why == Rewrite::echoDeleted ||
                          (why == Rewrite::accepted && captionOnRow(1, "Echo Description editor"));
    if (why != Rewrite::schemeSwitch && !echoLine) return;
    // A value accepted earlier on this line is rewritten again.
    watch->expected.erase(place);
    watch->rewritten.resize(static_cast<std::size_t>(live.lines()), false);
    watch->rewritten[static_cast<std::size_t>(place)] = true;
}

class WatchScope {
  public:
    explicit WatchScope(RunWatch& w) {
        watch = &w;
        userChoice = UserChoice{};
        rewriteWatcher = watchRewrite;
        fieldEnterWatcher = watchEnter;
    }
    ~WatchScope() {
        watch = nullptr;
        rewriteWatcher = nullptr;
        fieldEnterWatcher = nullptr;
    }
    WatchScope(const WatchScope&) = delete;
    WatchScope& operator=(const WatchScope&) = delete;
};

// Every value the user accepted with Enter is in its field's line, in the
// editor's form (and so is the forced first mood). Every other line of the
// loaded table is in the final table as it was, unless it was switched as a
// scheme, edited in the echo editor or is in the wizard's range, where it is
// "% " and the whole line. A rewritten line keeps the newline it ended with;
// the last line may gain one for the lines that now follow it.
std::string compareTables(const TableLines& loaded, const TableLines& final, const RunWatch& run,
                          const WizardRange& wizard, bool userPending) {
    if (final.lines() < loaded.lines()) return "lines were lost";
    if (final.lines() > loaded.lines() && !run.linesAdded)
        return "lines were added though no one asked";
    for (const auto& [n, line] : run.expected)
        if (n >= final.lines() || final.text(n) != line)
            return "the accepted " + shown(line) + " is not in line " + std::to_string(n) +
                   (n < final.lines() ? ", which holds " + shown(final.text(n)) : "");
    for (int n = 0; n < loaded.lines(); ++n) {
        const std::string was = loaded.text(n), now = final.text(n);
        const bool rewritten = static_cast<std::size_t>(n) < run.rewritten.size() &&
                               run.rewritten[static_cast<std::size_t>(n)];
        const std::string where = "line " + std::to_string(n) + " " + shown(was);
        const bool followed = n + 1 == loaded.lines() && !was.ends_with('\n') &&
                              (userPending || final.lines() > loaded.lines());
        if (n >= wizard.first && n < wizard.end) {
            if (now != "% " + was && !(followed && now == "% " + was + "\n"))
                return where + " was commented out as " + shown(now);
            continue;
        }
        if (run.expected.count(n)) continue;
        if (rewritten) {
            if (was.ends_with('\n') && !now.ends_with('\n'))
                return where + " lost its newline in a rewrite";
            continue;
        }
        if (now != was && !(followed && now == was + "\n"))
            return where + " was changed to " + shown(now) + " though no one asked";
    }
    return "";
}

// The save holds the final table: with a user pending every entry, the new
// twelve-line block standing in front of entry place; otherwise every line
// but those that hold "*DELETED" in any piece, which go whole.
std::string compareSave(const TableLines& final, const std::string& saved, bool userPending,
                        int place, const std::map<int, std::string>& added) {
    std::string expected;
    if (!userPending) {
        for (int i = 0; i < final.size(); i = final.lineEnd(i)) {
            if (final[i].empty()) continue;
            if (final.lineHolds(i, "*DELETED")) continue;
            for (int j = i; j < final.lineEnd(i); ++j) expected += final[j];
        }
        if (saved != expected) return "saved " + shown(saved) + ", expected " + shown(expected);
        return "";
    }
    std::string before, after;
    for (int i = 0; i < final.size(); ++i) (i < place ? before : after) += final[i];
    if (!before.empty() && !before.ends_with('\n')) before += '\n';
    if (!saved.starts_with(before) || !saved.ends_with(after) ||
        saved.size() < before.size() + after.size())
        return "the new block is not in front of entry " + std::to_string(place) + ": saved " +
               shown(saved);
    const std::string block =
        saved.substr(before.size(), saved.size() - before.size() - after.size());
    if (!block.starts_with("User        ") || std::count(block.begin(), block.end(), '\n') != 12 ||
        !block.ends_with("\n\n"))
        return "the new block in front of entry " + std::to_string(place) + " is " + shown(block);
    // The values accepted for the new user, each in its field's line.
    std::vector<std::string> blockLines;
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\n', at) + 1;
        blockLines.push_back(block.substr(at, end - at));
        at = end;
    }
    for (const auto& [k, line] : added)
        if (blockLines[static_cast<std::size_t>(k)] != line)
            return "the new block's line " + shown(blockLines[static_cast<std::size_t>(k)]) +
                   " is not the accepted " + shown(line);
    return "";
}

}  // namespace

std::string checkProgram(FuzzInput data) {
    const std::string input = bytesOf(data);
    const std::size_t mark = input.find(programKeysMark);
    const std::string config = input.substr(0, mark);
    const std::vector<int> keys =
        mark == std::string::npos
            ? std::vector<int>(std::begin(tourKeys), std::end(tourKeys))
            : programKeys(std::string_view(input).substr(mark + programKeysMark.size()));

    removeScratchFiles();
    writeBytes(configName, config);
    writeBytes(logName, "log line\r\n");
    const auto wizardShown = std::make_shared<bool>(false);
    freshRun(std::make_unique<FuzzBackend>(keys, wizardShown));
    RunWatch run;
    try {
        const WatchScope watching(run);
        runProgram();
    } catch (const ProgramEnd&) {
    } catch (const KeyScriptExhausted&) {
    } catch (const StepBudgetSpent&) {
        return "the run took more steps than its script can explain";
    } catch (const std::exception& e) {
        return std::string("the run threw ") + e.what();
    }
    if (!run.wrong.empty()) return run.wrong;

    const bool wizardSeen = *wizardShown;
    const bool userPending = newUserPending == 1;
    const TableLines final(liveEntries());
    // Keys for the load below; no backend of this run outlives it.
    freshRun(std::make_unique<HeadlessBackend>(std::vector<int>(8, 'x')));

    if (exists(newName)) return "new.cfg was left behind";
    const auto saved = readBytes(configName);
    if (!saved) return "cv.cfg is gone";
    if (!exists(backupName)) {
        if (*saved != config) return "cv.cfg changed without a backup";
        return "";
    }
    if (readBytes(backupName) != config) return "backup.cfg is not the file the run began with";
    if (loadAndCatch() != LoadOutcome::loaded) return "the saved cv.cfg does not load again";
    const TableLines loaded(piecesOf(textModeRead(config)));
    const WizardRange wizard = wizardSeen ? wizardRange(loaded) : WizardRange{};
    const std::string road = wizardSeen ? "install: " : "editing: ";
    if (auto wrong = compareTables(loaded, final, run, wizard, userPending); !wrong.empty())
        return road + wrong;
    const int place = wizardSeen ? wizard.place : run.blockPlace;
    if (userPending && place == -1) return road + "a user is pending, but none was stored";
    const int placeEntry = place < 0 ? final.size() : final.line(place);
    if (auto wrong = compareSave(final, textModeRead(*saved), userPending, placeEntry,
                                 wizardSeen ? std::map<int, std::string>{} : run.added);
        !wrong.empty())
        return road + wrong;
    return "";
}

FuzzCheck fuzzCheckNamed(std::string_view target) {
    if (target == "fuzz_config_store") return checkConfigStore;
    if (target == "fuzz_user_codec") return checkUserCodec;
    if (target == "fuzz_key_decoder") return checkKeyDecoder;
    if (target == "fuzz_program") return checkProgram;
    return nullptr;
}
