#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "app/config_messages.h"
#include "app/main_flow.h"
#include "config/config_lines.h"
#include "console/code_page.h"
#include "console/cp437.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/window.h"

KeyPiece::KeyPiece(const char* text) {
    // The cast to unsigned char keeps codes above 127 positive: é is 130 in code page 437 and
    // would be -126 where char is signed.
    for (char c : utf8ToCp437(text)) codes.push_back(static_cast<unsigned char>(c));
}

std::vector<int> keys(std::initializer_list<KeyPiece> pieces) {
    std::vector<int> out;
    for (const auto& piece : pieces) out.insert(out.end(), piece.codes.begin(), piece.codes.end());
    return out;
}

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    // The process id and a random number keep test processes that run side by side out of each
    // other's directories.
    path_ = std::filesystem::temp_directory_path() /
            ("varnoset-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    // Go back first, so that the process does not stand in a directory that is about to be
    // deleted.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    // Tests may leave read-only entries behind; give them back before removing.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, std::string_view bytes) const {
    // Binary mode keeps CR LF and bare LF just as given, which the comparisons of line ends rely
    // on.
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    return readFile(path_ / name);
}

bool ScratchDir::exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

std::filesystem::path sourceDir() {
    const char* copy = std::getenv("VARNOSET_TEST_SOURCE_DIR");
    // A variable that is set but empty counts as not set.
    return copy && *copy ? copy : VARNOSET_SOURCE_DIR;
}

std::string fixture(const std::string& name) {
    if (name == "sample") return readFile(sourceDir() / "sample" / "cv.cfg");
    return readFile(sourceDir() / "tests" / "fixtures" / name);
}

namespace {
// The code page a CodePageChoice holds; the default when none does.
int chosenCodePage = defaultCodePage;
}  // namespace

void startOnBackend(std::unique_ptr<Backend> backend) {
    resetProgramState(std::move(backend));
    std::string ignored;
    if (chosenCodePage != defaultCodePage) selectFileCodePage(chosenCodePage, ignored);
}

HeadlessBackend& startHeadless(std::vector<int> script) {
    return startOn(std::make_unique<HeadlessBackend>(std::move(script)));
}

RunResult runWholeProgram(std::vector<int> script) {
    startHeadless(std::move(script));
    return runScripted();
}

std::string imageRow(const ScreenImage& image, int y, int fromX, int toX) {
    std::string text;
    for (int x = fromX; x <= toX; ++x) {
        // Rows and columns count from 1. For column 7 of row 14 the cell is 13 * 80 + 6 = 1046,
        // with its character at byte 2092 and its attribute at 2093.
        const auto cell = static_cast<std::size_t>((y - 1) * 80 + (x - 1));
        // A cell may become several bytes of UTF-8, so the length of the result is not always its
        // number of columns.
        text += cellUtf8(image[cell * 2], image.fileText[cell]);
    }
    return text;
}

std::uint8_t imageAttribute(const ScreenImage& image, int x, int y) {
    return image[static_cast<std::size_t>((y - 1) * 80 + (x - 1)) * 2 + 1];
}

namespace {
bool onScreen(int x, int y) {
    return x >= 1 && x <= screenColumns && y >= 1 && y <= screenRows;
}
}  // namespace

std::uint8_t cellAttribute(int x, int y) {
    return onScreen(x, y) ? imageAttribute(screenCells, x, y) : 0;
}

bool cellIsFileText(int x, int y) {
    return onScreen(x, y) && screenCells.fileText[static_cast<std::size_t>((y - 1) * 80 + (x - 1))];
}

std::string screenRow(int y) {
    return imageRow(screenCells, y, 1, screenColumns);
}
std::string screenRow(int y, int fromX, int toX) {
    return imageRow(screenCells, y, fromX, toX);
}

FlowRun runOn(const std::string& config, const std::vector<int>& script) {
    ScratchDir dir;
    dir.write("cv.cfg", config);
    SeenAtKeys& backend = startSeeing(script);
    FlowRun run;
    run.result = runScripted();
    run.saved = dir.read("cv.cfg");
    run.seen = backend.seen;
    return run;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void loadConfigText(const ScratchDir& dir, const std::string& text) {
    dir.write("cv.cfg", crlf(text));
    // A failed ASSERT leaves just this helper; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_EQ(loadConfig(), 1);
}

void setTable(const std::vector<std::string>& entries) {
    startHeadless({});
    configLines.lines.clear();
    for (const auto& entry : entries) configLines.lines.emplace_back(entry);
    configLines.lines.emplace_back();
    // The extra entry is counted: two given lines make a lineCount of 3.
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
}

SeenAtKeys& startSeeing(std::vector<int> script) {
    return startOn(std::make_unique<SeenAtKeys>(std::move(script)));
}

std::vector<int> repeated(int key, int n) {
    // A negative count converted to size_t would become enormous, so it is raised to 0 first.
    return std::vector<int>(static_cast<std::size_t>(std::max(n, 0)), key);
}

std::vector<int> backspaces(int n) {
    return repeated(key::backspace, n);
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& part : parts) out = std::move(out) + part;
    return out;
}

std::string topRowOf(const std::string& message) {
    // The message may have at most 80 bytes: the subtraction is unsigned and would wrap around for
    // a longer one.
    return message + std::string(80 - message.size(), ' ');
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // Links are asked about first because is_regular_file follows them and would record the
        // target's bytes. Directories themselves get no entry, so an empty one leaves no trace.
        if (entry.is_symlink())
            out[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            out[name] = readFile(entry.path());
    }
    return out;
}

// A save that returns normally gives 0, the same as one that ends the run with status 0.
int saveAndCatch() {
    try {
        saveConfig(takePendingUserBlock());
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return 0;
}

CodePageChoice::CodePageChoice(int number) {
    chosen = selectFileCodePage(number, error);
    if (chosen) chosenCodePage = number;
}

CodePageChoice::~CodePageChoice() {
    chosenCodePage = defaultCodePage;
    std::string ignored;
    selectFileCodePage(defaultCodePage, ignored);
}
