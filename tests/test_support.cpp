#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "app/main_flow.h"
#include "config/config_lines.h"
#include "console/cp437.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/window.h"

KeyPiece::KeyPiece(const char* text) {
    for (char c : utf8ToCp437(text)) codes.push_back(static_cast<unsigned char>(c));
}

std::vector<int> keys(std::initializer_list<KeyPiece> pieces) {
    std::vector<int> out;
    for (const auto& piece : pieces) out.insert(out.end(), piece.codes.begin(), piece.codes.end());
    return out;
}

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("varnoset-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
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
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    return readFile(path_ / name);
}

bool ScratchDir::exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::filesystem::path sourceDir() {
    const char* copy = std::getenv("VARNOSET_TEST_SOURCE_DIR");
    return copy && *copy ? copy : VARNOSET_SOURCE_DIR;
}

std::string fixture(const std::string& name) {
    if (name == "sample") return readFile(sourceDir() / "sample" / "cv.cfg");
    return readFile(sourceDir() / "tests" / "fixtures" / name);
}

HeadlessBackend& startHeadless(std::vector<int> script) {
    auto backend = std::make_unique<HeadlessBackend>(std::move(script));
    HeadlessBackend& ref = *backend;
    installBackend(std::move(backend));
    resetConfigStore();
    resetEditorState();
    currentUser = UserRecord{};
    failNextAllocations(0);
    return ref;
}

RunResult runWholeProgram(std::vector<int> script) {
    startHeadless(std::move(script));
    RunResult result;
    try {
        result.status = runProgram();
        result.view = exitViewAfterRun();
    } catch (const ProgramEnd& end) {
        result.status = end.status;
        result.view = end.view;
    } catch (const KeyScriptExhausted&) {
        result.keysRanOut = true;
    }
    return result;
}

std::string imageRow(const ScreenImage& image, int y, int fromX, int toX) {
    std::string bytes;
    for (int x = fromX; x <= toX; ++x)
        bytes += static_cast<char>(image[static_cast<std::size_t>((y - 1) * 80 + (x - 1)) * 2]);
    return cp437TextToUtf8(bytes);
}

std::uint8_t imageAttribute(const ScreenImage& image, int x, int y) {
    return image[static_cast<std::size_t>((y - 1) * 80 + (x - 1)) * 2 + 1];
}

std::string screenRow(int y) {
    return imageRow(screenCells, y, 1, screenColumns);
}
std::string screenRow(int y, int fromX, int toX) {
    return imageRow(screenCells, y, fromX, toX);
}

std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void loadConfigText(const ScratchDir& dir, const std::string& text) {
    dir.write("cv.cfg", crlf(text));
    ASSERT_EQ(loadConfig(), 1);
}

std::vector<std::string> tableLines() {
    std::vector<std::string> out;
    for (int i = 0; i + 1 < configLines.lineCount; ++i)
        out.emplace_back(configLines.lines[static_cast<std::size_t>(i)].view());
    return out;
}

void setTable(const std::vector<std::string>& entries) {
    startHeadless({});
    configLines.lines.clear();
    for (const auto& entry : entries) configLines.lines.emplace_back(entry);
    configLines.lines.emplace_back();
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
}

SeenAtKeys& startSeeing(std::vector<int> script) {
    startHeadless({});
    auto backend = std::make_unique<SeenAtKeys>(std::move(script));
    SeenAtKeys& ref = *backend;
    installBackend(std::move(backend));
    return ref;
}

std::vector<int> repeated(int key, int n) {
    return std::vector<int>(static_cast<std::size_t>(std::max(n, 0)), key);
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
