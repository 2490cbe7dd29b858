// The code page of the file's text: each table as the system's iconv reads it,
// every upper-half byte shown, kept and typed through the whole program, and a
// save without edits that gives every fixture back byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_flow.h"
#include "console/code_page.h"
#include "console/cp437.h"
#include "terminal/key_decoder.h"
#include "tests/test_support.h"
#include "ui/field_editor.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int anyKey = 'x';
constexpr int runCount = 8, runLength = 16;

TEST(CodePage, EachTableIsTheSystemsIconvWithUnmappedBytesAsIn437) {
    const std::string missing = iconvMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    for (int page : knownCodePages()) {
        CodePageChoice choice(page);
        ASSERT_TRUE(choice.chosen) << page << ": " << choice.error;
        const std::vector<char32_t> reference = iconvUpperHalf(page);
        ASSERT_EQ(reference.size(), 128u) << "iconv has no CP" << page << " (Debian: libc6)";
        for (int b = 128; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const char32_t mapped = reference[b - 128];
            const std::string what = "CP" + std::to_string(page) + " byte " + std::to_string(b);
            if (mapped != 0) {
                EXPECT_EQ(fileByteToCodePoint(byte), mapped) << what;
                EXPECT_EQ(typedFileByte(mapped), b) << what;
            } else {
                EXPECT_EQ(fileByteToCodePoint(byte), cp437ToCodePoint(byte)) << what;
                EXPECT_NE(typedFileByte(cp437ToCodePoint(byte)), b)
                    << what << ": 437's glyph stands in for show only";
            }
        }
        for (int b : {1, 2, 3, 7, 8, 10, 13, 26, 27, 31, 127}) {
            EXPECT_EQ(fileByteToCodePoint(static_cast<std::uint8_t>(b)),
                      cp437ToCodePoint(static_cast<std::uint8_t>(b)))
                << "CP" << page << " control byte " << b;
        }
    }
}

TEST(CodePage, UnknownIsRefusedAndTheChoiceKept) {
    CodePageChoice choice(866);
    ASSERT_TRUE(choice.chosen) << choice.error;
    for (int number : {0, 1251, 65001, -866}) {
        std::string error;
        EXPECT_FALSE(selectFileCodePage(number, error)) << number;
        EXPECT_NE(error.find("unknown code page " + std::to_string(number)), std::string::npos)
            << error;
        EXPECT_EQ(fileCodePage(), 866);
        EXPECT_EQ(fileByteToCodePoint(0x80), U'\u0410');
    }
}

std::u32string fileNumber(int n) {
    std::u32string out;
    for (char c : std::to_string(n)) out += static_cast<char32_t>(c);
    return out;
}

std::string utf8Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) out += codePointToUtf8(c);
    return out;
}

// Typed as a terminal sends it: UTF-8 through the key decoder.
std::vector<int> typedKeys(std::u32string_view text) {
    KeyDecoder decoder;
    decoder.feed(utf8Of(text));
    std::vector<int> keys;
    while (decoder.hasKey()) keys.push_back(scriptCodeOf(decoder.takeKey()));
    return keys;
}

bool anyRowShows(const ScreenImage& image, const std::string& text) {
    for (int y = 1; y <= screenRows; ++y)
        if (imageRow(image, y, 1, screenColumns).find(text) != std::string::npos) return true;
    return false;
}

int bells(const HeadlessBackend& backend) {
    int n = 0;
    for (const auto& e : backend.events) n += e.kind == HeadlessBackend::EventKind::bell;
    return n;
}

// Eight mood lines hold bytes 128 to 255, as many as a mood's field takes. Each is shown in the
// list in the file's code page, opened in its field and kept with Enter, and typed again into a
// slot of its own; the save holds the same bytes in both places.
TEST(CodePage, EveryUpperByteIsShownKeptThroughAFieldAndTypedBackInEachCodePage) {
    for (int page : knownCodePages()) {
        CodePageChoice choice(page);
        ASSERT_TRUE(choice.chosen) << page << ": " << choice.error;
        const std::string what = "CP" + std::to_string(page);
        std::vector<std::string> runs(runCount);
        std::vector<std::u32string> glyphs(runCount);
        std::vector<std::string> typable(runCount);
        int unmapped = 0;
        for (int b = 128; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const auto k = static_cast<std::size_t>((b - 128) / runLength);
            runs[k] += static_cast<char>(byte);
            glyphs[k] += fileByteToCodePoint(byte);
            if (typedFileByte(fileByteToCodePoint(byte)) == b) {
                typable[k] += static_cast<char>(byte);
            } else {
                ++unmapped;
            }
        }
        std::string file = "Mood I Love VNS 1.01\n";
        for (const std::string& run : runs) file += "Mood " + run + "\n";
        for (int n = 2 + runCount; n <= 20; ++n) file += "Mood Line " + std::to_string(n) + "\n";
        file += "; the end\n";
        ScratchDir dir;
        dir.write("cv.cfg", crlf(file));

        std::vector<int> script = keys({anyKey, key::enter, key::f(1)});
        for (int k = 0; k < runCount; ++k)
            script = script + keys({key::down, key::enter, key::enter});
        for (int k = 0; k < runCount; ++k) {
            script = script + keys({key::down, key::enter}) + repeated(key::backspace, 8) +
                     typedKeys(glyphs[static_cast<std::size_t>(k)]) + keys({key::enter});
        }
        SeenAtKeys& backend = startSeeing(script + keys({key::escape, key::escape}));
        EXPECT_EQ(runProgram(), 0) << what;

        // The list as the editor opened it, and each field as Enter found it.
        const std::size_t listed = 3;
        ASSERT_GT(backend.seen.size(), listed + 3 * runCount) << what;
        for (int k = 0; k < runCount; ++k) {
            const std::string text = utf8Of(glyphs[static_cast<std::size_t>(k)]);
            EXPECT_TRUE(anyRowShows(backend.seen[listed], text)) << what << " list, run " << k;
            EXPECT_TRUE(anyRowShows(backend.seen[listed + 2 + 3 * k], text))
                << what << " field, run " << k;
        }
        // The window's own frame is 437 drawing whatever the code page.
        EXPECT_TRUE(anyRowShows(backend.seen[listed], "\u2502")) << what;
        EXPECT_EQ(bells(backend), unmapped)
            << what << ": one bell for each byte iconv left unmapped";

        std::string saved = "Mood I Love VNS 1.01\n";
        for (const std::string& run : runs) saved += "Mood " + run + "\n";
        for (const std::string& run : typable) saved += "Mood " + run + "\n";
        for (int n = 2 + 2 * runCount; n <= 20; ++n)
            saved += "Mood Line " + std::to_string(n) + "\n";
        saved += "; the end\n";
        EXPECT_EQ(dir.read("cv.cfg"), crlf(saved)) << what;
    }
}

// The file as a save in 437 writes it: the fixtures written with LF line ends
// get their CR LF; a *DELETED line and what follows a Ctrl-Z go by design.
std::string asSaved(const std::string& text) {
    CodePageChoice choice(defaultCodePage);
    ScratchDir dir;
    dir.write("cv.cfg", text);
    runWholeProgram(keys({anyKey, key::enter, key::escape}));
    return dir.read("cv.cfg");
}

// The editors that show the file's text without changing it are opened and
// left; the save then writes back every fixture as it was, in every code page.
TEST(CodePage, SaveWithoutEditsGivesEveryFixtureBackByteForByte) {
    std::vector<std::string> names = {"sample"};
    for (const auto& entry : fs::directory_iterator(sourceDir() / "tests" / "fixtures"))
        if (entry.path().extension() == ".cfg") names.push_back(entry.path().filename().string());
    ASSERT_GT(names.size(), 10u);
    const std::vector<int> script =
        keys({anyKey, key::enter, key::f(2), key::escape, key::f(3), key::escape, key::f(6),
              key::escape, key::f(7), key::escape, key::escape});
    for (const std::string& name : names) {
        std::string original = fixture(name);
        if (original.find('\r') == std::string::npos) original = crlf(original);
        const std::string saved = asSaved(original);
        if (name != "deleted_long_lines.cfg" && name != "hostile_ctrl_z.cfg") {
            EXPECT_TRUE(saved == original) << name;
        }
        for (int page : knownCodePages()) {
            CodePageChoice choice(page);
            ASSERT_TRUE(choice.chosen) << page << ": " << choice.error;
            ScratchDir dir;
            dir.write("cv.cfg", saved);
            const RunResult result = runWholeProgram(script);
            EXPECT_EQ(result.status, 0) << name << " in CP" << page;
            EXPECT_FALSE(result.keysRanOut) << name << " in CP" << page;
            EXPECT_TRUE(dir.read("cv.cfg") == saved) << name << " in CP" << page;
        }
    }
}

// In a field a character the code page cannot hold rings the bell, once for
// each typed and once for each paste that held one (the key decoder sends
// one for a whole paste), and is never stored; a list takes none and stays
// quiet.
TEST(CodePage, RefusedCharacterRingsInAFieldOnly) {
    CodePageChoice choice(866);
    ASSERT_TRUE(choice.chosen) << choice.error;
    const int refusedPaste = pastedKey | refusedCharacter;
    SeenAtKeys& backend = startSeeing({refusedCharacter, 'a', refusedCharacter, pastedKey | 'b',
                                       refusedPaste, pastedKey | 0x86, key::enter});
    WindowPtr window = openWindow(11, 5, 60, 12, 15, 1, 15, "", 0);
    drawFrame(*window);
    std::array<char, 12> buffer{};
    EXPECT_EQ(editField(*window, 3, 3, 8, buffer, nullptr), 1);
    EXPECT_EQ(std::string(buffer.data()), "ab\x86\n");
    EXPECT_EQ(bells(backend), 3);
    EXPECT_EQ(screenRow(7, 13, 15), "abЖ");

    SeenAtKeys& list = startSeeing({refusedCharacter, refusedPaste, key::enter});
    EXPECT_EQ(readKey(), key::enter);
    EXPECT_EQ(bells(list), 0);
}

// Text in the file's code page: each code point as its byte there.
std::string fileBytes(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) out += static_cast<char>(typedFileByte(c));
    return out;
}

// Every editor that shows the file's text shows it in the file's code page,
// and the wizard saves a name typed in Cyrillic as that code page's bytes.
TEST(CodePage, EachEditorShowsTheFilesTextAndTheWizardSavesWhatWasTyped) {
    CodePageChoice choice(866);
    ASSERT_TRUE(choice.chosen) << choice.error;
    std::u32string shifts;
    for (int n = 1; n <= 10; ++n)
        shifts += U"ShiftF" + fileNumber(n) + U"  Привет " + fileNumber(n) + U"\n";
    struct Case {
        const char* what;
        std::u32string file;
        std::vector<int> keys;
        std::u32string shown;
    };
    const Case cases[] = {
        {"moods", U"Mood I Love VNS 1.01\nMood Пью чай\n", keys({key::f(1)}), U"Пью чай"},
        {"origins", U"Origin Точка зрения\nOrigin Вторая\n", keys({key::f(2)}), U"Точка зрения"},
        {"shift keys", shifts, keys({key::f(3)}), U"Привет 1"},
        {"users", U"User        1\nName        Иван Петров\nAddress     2:5020/1.5\n",
         keys({key::f(4), key::right, key::enter, "1"}), U"Иван Петров"},
        // Scheme names, descriptions and groups start at an ASCII letter or digit.
        {"colour schemes", U"Colors 15 14 11 10 27 30 112 79 14 12 Sea_Океан\n", keys({key::f(6)}),
         U"Sea_Океан"},
        {"echo descriptions", U"Desc RU.ECHO Chat_Разговоры Local_Общие\n", keys({key::f(7)}),
         U"Chat_Разговоры"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", crlf(fileBytes(c.file)));
        SeenAtKeys& backend =
            startSeeing(keys({anyKey, key::enter}) + c.keys + keys({key::escape}));
        EXPECT_TRUE(keysRanOut(runProgram)) << c.what;
        // The editor's screen as its Escape was read.
        ASSERT_GE(backend.seen.size(), 2u) << c.what;
        EXPECT_TRUE(anyRowShows(backend.seen[backend.seen.size() - 2], utf8Of(c.shown))) << c.what;
    }

    ScratchDir dir;
    dir.write("cv.cfg", fixture("sample"));
    const RunResult result =
        runWholeProgram(keys({" ", key::right, key::enter}) + typedKeys(U"Иван Петров") +
                        keys({key::enter, "2:5020/1.5", key::enter, "A", key::enter, "P",
                              key::enter, "i@e.ru", key::enter, "ZIP", key::enter, " "}));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(dir.read("cv.cfg").find("Name        " + fileBytes(U"Иван Петров") + "\r\n"),
              std::string::npos);
}

}  // namespace

// Which bytes of each code page's upper half are letters: the Unicode
// database's category L for the character each byte stands for (bit b of
// the mask is byte 128 + b; written out from Unicode 14 once). The locale
// has no say, and 857's three unmapped bytes are no letters.
TEST(CodePage, LettersAreTheUnicodeLettersOfEachTable) {
    const std::pair<int, const char*> masks[] = {
        {437, "10006fff00000000000000ff87ffffff"},  {850, "00003fff41ff00c000e000ffafffffff"},
        {852, "38087fff61ff00c061e03bffbfffffff"},  {857, "00003e7f41df00c000e000ffefffffff"},
        {860, "10006fff00000000000002ffa7ffffff"},  {863, "10006fff000000000000010ce6ff5fbf"},
        {865, "10006fff00000000000000ffafffffff"},  {866, "00ffffff000000000000ffffffffffff"},
        {1125, "03ffffff000000000000ffffffffffff"},
    };
    for (const auto& [page, mask] : masks) {
        const CodePageChoice choice(page);
        ASSERT_TRUE(choice.chosen) << page << ": " << choice.error;
        for (int b = 0; b < 128; ++b) {
            const char digit = mask[31 - b / 4];
            const int nibble = digit <= '9' ? digit - '0' : digit - 'a' + 10;
            EXPECT_EQ(isFileLetter(static_cast<std::uint8_t>(128 + b)),
                      ((nibble >> (b % 4)) & 1) != 0)
                << "CP" << page << " byte " << 128 + b;
        }
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(isFileLetter(static_cast<std::uint8_t>(b)),
                      (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
                << b;
    }
}
