#include "console/code_page.h"

#include <algorithm>
#include <array>

#include "console/code_page_tables.h"
#include "console/console.h"
#include "console/console_state.h"
#include "console/cp437.h"

namespace {

constexpr std::array<int, 9> codePages = {437, 850, 852, 857, 860, 863, 865, 866, 1125};

// 437 stays built in: the program's own drawing needs it whatever code
// pages the C library has.
FileCodePage builtIn437() {
    FileCodePage page;
    for (int b = 0; b < 128; ++b)
        page.upper[b] = cp437ToCodePoint(static_cast<std::uint8_t>(128 + b));
    return page;
}

void buildReverse(FileCodePage& page) {
    page.reverseCount = 0;
    for (int b = 0; b < 128; ++b) {
        const char32_t cp = page.upper[b];
        // A byte left unmapped holds 437's glyph only for show: typing that
        // glyph must not store a byte that means something else.
        if (cp == 0) continue;
        page.reverse[page.reverseCount++] = {cp, static_cast<std::uint8_t>(128 + b)};
    }
    // Not stable_sort: its buffer would be allocated before main, where
    // running out cannot be caught. The byte orders equal code points.
    std::sort(page.reverse.begin(), page.reverse.begin() + page.reverseCount,
              [](const FileCodePage::ReverseEntry& a, const FileCodePage::ReverseEntry& b) {
                  return a.codePoint != b.codePoint ? a.codePoint < b.codePoint : a.byte < b.byte;
              });
}

struct CodePointRange {
    char32_t first, last;
};

// The Unicode letters (category L, Unicode 14) of the blocks the known code
// pages draw their upper halves from: Latin-1 to Cyrillic, and the
// superscript and subscript letters (437's U+207F).
constexpr std::array<CodePointRange, 24> letterRanges = {{
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4}, {0x02EC, 0x02EC}, {0x02EE, 0x02EE},
    {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D}, {0x037F, 0x037F}, {0x0386, 0x0386},
    {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x03F5}, {0x03F7, 0x0481},
    {0x048A, 0x052F}, {0x2071, 0x2071}, {0x207F, 0x207F}, {0x2090, 0x209C},
}};

bool isLetterCodePoint(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    return std::any_of(letterRanges.begin(), letterRanges.end(),
                       [cp](const CodePointRange& r) { return cp >= r.first && cp <= r.last; });
}

}  // namespace

FileCodePage builtInCodePage() {
    FileCodePage page = builtIn437();
    buildReverse(page);
    return page;
}

std::span<const int> knownCodePages() {
    return codePages;
}

bool isKnownCodePage(int number) {
    return std::find(codePages.begin(), codePages.end(), number) != codePages.end();
}

std::string knownCodePageList() {
    std::string list;
    for (int number : codePages) list += (list.empty() ? "" : ", ") + std::to_string(number);
    return list;
}

bool selectFileCodePage(int number, std::string& error) {
    if (!isKnownCodePage(number)) {
        error =
            "unknown code page " + std::to_string(number) + " (known: " + knownCodePageList() + ")";
        return false;
    }
    FileCodePage page = builtIn437();
    page.number = number;
    if (number != defaultCodePage && !readCodePageTable(number, page.upper, error)) return false;
    buildReverse(page);
    consoleState.codePage = page;
    return true;
}

int fileCodePage() {
    return consoleState.codePage.number;
}

char32_t fileByteToCodePoint(std::uint8_t byte) {
    if (byte < 128) return cp437ToCodePoint(byte);
    const char32_t cp = consoleState.codePage.upper[byte - 128];
    return cp != 0 ? cp : cp437ToCodePoint(byte);
}

int typedFileByte(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<int>(codePoint);
    // Private use: the keyboard protocol's own keys (F13, media keys), no text.
    if (codePoint >= 0xE000 && codePoint <= 0xF8FF) return -1;
    const auto end = consoleState.codePage.reverse.begin() + consoleState.codePage.reverseCount;
    const auto it = std::lower_bound(
        consoleState.codePage.reverse.begin(), end, codePoint,
        [](const FileCodePage::ReverseEntry& e, char32_t cp) { return e.codePoint < cp; });
    if (it != end && it->codePoint == codePoint) return it->byte;
    return refusedCharacter;
}

bool isFileLetter(std::uint8_t byte) {
    if (byte < 128) return isLetterCodePoint(byte);
    return isLetterCodePoint(consoleState.codePage.upper[byte - 128]);
}

char32_t cellCodePoint(std::uint8_t byte, bool fileText) {
    return fileText ? fileByteToCodePoint(byte) : cp437ToCodePoint(byte);
}

std::string cellUtf8(std::uint8_t byte, bool fileText) {
    return codePointToUtf8(cellCodePoint(byte, fileText));
}
