// Shared by the whole-flow tests: key scripts, a scratch directory to run in,
// and the screen read back as text.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "tests/support/files_and_table.h"
#include "tests/support/headless_backend.h"
#include "tests/support/script_run.h"

namespace key {
constexpr int enter = keyEnter, escape = keyEscape, backspace = keyBackspace;
constexpr int up = extendedKey | scan::up, down = extendedKey | scan::down;
constexpr int left = extendedKey | scan::left, right = extendedKey | scan::right;
constexpr int pageUp = extendedKey | scan::pageUp, pageDown = extendedKey | scan::pageDown;
constexpr int del = extendedKey | scan::del;
constexpr int f(int n) {
    return extendedKey | (58 + n);
}
// F8: no editor has it, so the main menu and every field pass it by, like a
// click that means nothing. An editor that takes F8 picks another here.
constexpr int ignored = f(8);
}  // namespace key

// One piece of a key script: a key code, or text typed character by
// character (UTF-8 in the source, typed as code page 437).
struct KeyPiece {
    KeyPiece(int code) : codes{code} {}  // NOLINT
    KeyPiece(const char* text);          // NOLINT
    std::vector<int> codes;
};
std::vector<int> keys(std::initializer_list<KeyPiece> pieces);

// A scratch directory that is the current directory while it lives.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A scratch directory on tmpfs (/dev/shm), removed at the end, for a file a
// link names on another file system than the current directory's (Linux only).
class OtherFileSystemDir {
  public:
    OtherFileSystemDir();
    ~OtherFileSystemDir();
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;

    // Empty, with why, when /dev/shm could not take one.
    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }
    // False where the current directory is on that same file system.
    bool apartFromHere() const;

  private:
    std::filesystem::path path_;
    std::string error_;
};

// The source tree the tests read their files from: the one they were built
// from, or a copy named by VARNOSET_TEST_SOURCE_DIR (for a run as another user).
std::filesystem::path sourceDir();
// A fixture file from tests/fixtures, or the bundled sample with "sample".
std::string fixture(const std::string& name);

// Resets every program-wide state to that of a fresh start on the backend,
// in the code page a CodePageChoice holds, as the command line's choice holds
// for a run. The returned backend lives until the next reset.
void startOnBackend(std::unique_ptr<Backend> backend);
template <typename B>
B& startOn(std::unique_ptr<B> backend) {
    B& ref = *backend;
    startOnBackend(std::move(backend));
    return ref;
}
// The same on a headless backend with the script.
HeadlessBackend& startHeadless(std::vector<int> script);

// Runs the whole program over the headless backend.
RunResult runWholeProgram(std::vector<int> script);

// Screen row y (1-based) of screenCells as UTF-8, trailing blanks kept.
std::string screenRow(int y);
std::string screenRow(int y, int fromX, int toX);
// The same for a saved screen image, e.g. what the backend was last shown.
std::string imageRow(const ScreenImage& image, int y, int fromX, int toX);
std::uint8_t imageAttribute(const ScreenImage& image, int x, int y);
// The screenCells cell at column x, row y (1-based): 0 and false off the screen.
std::uint8_t cellAttribute(int x, int y);
bool cellIsFileText(int x, int y);
// Keeps the picture the user saw at every key read.
class SeenAtKeys : public HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    KeyInput nextKey() override {
        seen.push_back(presented);
        return HeadlessBackend::nextKey();
    }
    std::vector<ScreenImage> seen;
};
// Installs a fresh console with a SeenAtKeys backend for the script.
SeenAtKeys& startSeeing(std::vector<int> script);

// n copies of one key (none when n is 0 or less), n Backspaces, and scripts
// joined.
std::vector<int> repeated(int key, int n);
std::vector<int> backspaces(int n);
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b);
std::vector<int> concat(std::initializer_list<std::vector<int>> parts);

// A whole run over a cv.cfg in a scratch directory: how it ended, the cv.cfg
// it left, and the screen at every key read.
struct FlowRun {
    RunResult result;
    std::string saved;
    std::vector<ScreenImage> seen;
};
FlowRun runOn(const std::string& config, const std::vector<int>& script);
// The text with the first `from` in it replaced; a test failure when there is
// none.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// Writes the text (LF line ends) as cv.cfg with CR LF and loads it.
void loadConfigText(const ScratchDir& dir, const std::string& text);
// Puts the entries in the table as a load would, with the empty extra one,
// on a fresh headless console.
void setTable(const std::vector<std::string>& entries);

// Chooses a code page for one test, and for the runs it starts, and gives 437
// back after it.
class CodePageChoice {
  public:
    explicit CodePageChoice(int number);
    ~CodePageChoice();
    CodePageChoice(const CodePageChoice&) = delete;
    CodePageChoice& operator=(const CodePageChoice&) = delete;
    bool chosen = false;
    std::string error;
};

// The iconv command's reading of bytes 128 to 255 in the code page, 0 for a
// byte it leaves unmapped; short when it has no such code page. Windows has
// no iconv: there, the tables made from the build machine's iconv, which the
// Linux build's tests hold against iconv itself.
std::vector<char32_t> iconvUpperHalf(int codePage);
// Empty, or why iconvUpperHalf has nothing to read (with the package to install).
std::string iconvMissing();

// Empty, or why a directory without its write bits still takes new files
// in this run.
std::string directoryWriteBitsIgnored();
// Empty, or why a test cannot make symbolic links here.
std::string symbolicLinksMissing();

// The whole top row, as a fatal alert leaves it.
std::string topRowOf(const std::string& message);
// Every file and link under the directory, with its bytes or its target.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);
// Runs the save and reports the exit status it ended the run with, if any.
int saveAndCatch();
