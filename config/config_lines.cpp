#include "config/config_lines.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "console/console.h"
#include "ui/window.h"

ConfigLines configLines;
std::int16_t newUserPending = 0;
std::int16_t newUserIndex = 0;

namespace {

constexpr const char* configName = "cv.cfg";
constexpr char endOfFile = 0x1A;  // Ctrl-Z

// The load's messages stand on the top row, are acknowledged with a key and
// stay there when the program ends.
void loadMessage(const std::string& text) {
    moveCursor(1, 1);
    printStdout("%s\n", text.c_str());
    readKey();
}

[[noreturn]] void refuseLoad(const std::string& text) {
    loadMessage(text + "..Press a key");
    endProgram(1, ExitView::keepTopRow);
}

// The save must not be cut short by a signal: it either happens whole or the
// old file stays. A file-size limit makes the write fail (EFBIG) instead of
// ending the program.
class SignalBlock {
  public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &saved_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &savedFileSize_);
    }
    ~SignalBlock() {
        sigaction(SIGXFSZ, &savedFileSize_, nullptr);
        sigprocmask(SIG_SETMASK, &saved_, nullptr);
    }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

  private:
    sigset_t saved_{};
    struct sigaction savedFileSize_ {};
};

void appendWithCrLf(std::string& out, std::string_view text) {
    std::size_t newline;
    while ((newline = text.find('\n')) != std::string_view::npos) {
        out.append(text.substr(0, newline));
        out.append("\r\n");
        text.remove_prefix(newline + 1);
    }
    out.append(text);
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

std::vector<bool> normalSaveEntries(const ConfigLines& table) {
    const auto written = static_cast<std::size_t>(textEntries(table));
    std::vector<bool> kept(written, true);
    for (std::size_t start = 0, end = 0; start < written; start = end) {
        bool deleted = false;
        for (end = start;
             end < written && (end == start || continuesLine(table, static_cast<int>(end))); ++end)
            deleted = deleted || table.lines[end].contains("*DELETED");
        if (deleted)
            std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start),
                      kept.begin() + static_cast<std::ptrdiff_t>(end), false);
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

int loadConfig() {
    // Looked at before it is opened: opening a FIFO waits for a writer, and
    // a device is no configuration (/dev/zero reads without end).
    struct stat st {};
    const bool looked = stat(configName, &st) == 0;
    if (looked && !S_ISREG(st.st_mode)) refuseLoad("cv.cfg is not a regular file");
    // Only a missing file is the missing-file case: any other failure says why.
    if (!looked && errno != ENOENT)
        refuseLoad(std::string("cv.cfg cannot be read: ") + std::strerror(errno));
    const FileDescriptor fd(open(configName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) {
        loadMessage("No cv.cfg found..Press a key");
        return 0;
    }
    if (fd.get() < 0) refuseLoad(std::string("cv.cfg cannot be read: ") + std::strerror(errno));
    // It may have been replaced between the look and the open.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        refuseLoad("cv.cfg is not a regular file");
    const std::string tooLarge =
        "cv.cfg is too large (more than " + std::to_string(maxConfigBytes) + " bytes)";
    if (st.st_size > maxConfigBytes) refuseLoad(tooLarge);
    const auto bytes = readWholeFile(fd.get(), static_cast<std::size_t>(maxConfigBytes));
    if (!bytes && errno == EFBIG) refuseLoad(tooLarge);
    if (!bytes) refuseLoad(std::string("cv.cfg cannot be read: ") + std::strerror(errno));
    // A NUL byte would silently cut a line short and lose the rest of it at
    // the save: such a file is not a configuration we can keep whole.
    const std::string_view text(*bytes);
    if (text.substr(0, text.find(endOfFile)).find('\0') != std::string_view::npos)
        refuseLoad("cv.cfg is not a text file (it holds NUL bytes)");
    auto pieces = splitIntoPieces(text, maxLinePieces);
    if (pieces.size() > static_cast<std::size_t>(maxLinePieces))
        refuseLoad("cv.cfg has too many lines (more than 32766)");
    pieces.emplace_back();  // the empty extra entry that is never written back
    configLines.lines = std::move(pieces);
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
    rememberLoadedFile(st);
    return 1;
}

void saveConfig(std::string_view newUserBlock) {
    std::optional<std::string> alert;
    {
        SignalBlock block;
        alert = replaceConfigFile(
            renderConfig(configLines, newUserPending == 1, newUserIndex, newUserBlock));
    }
    if (alert) {
        if (alert->size() > 79) alert->resize(79);
        showAlert(*alert, 1);
    }
}

int textEntries(const ConfigLines& table) {
    return std::clamp<int>(table.lineCount - 1, 0, static_cast<int>(table.lines.size()));
}

bool endsLine(const ConfigLine& entry) {
    return entry.empty() || entry.view().ends_with('\n');
}

bool continuesLine(const ConfigLines& table, int index) {
    return index > 0 && index < textEntries(table) &&
           !endsLine(table.lines[static_cast<std::size_t>(index) - 1]);
}

bool continuesLine(int index) {
    return continuesLine(configLines, index);
}

int nextLineStart(int index) {
    const int written = textEntries();
    int next = index + 1;
    // Entries emptied by an earlier rewrite are no lines: they are passed over.
    while (continuesLine(next) ||
           (next < written && configLines.lines[static_cast<std::size_t>(next)].empty()))
        ++next;
    return next;
}

std::string wholeLine(int first) {
    std::string text(configLines.lines[static_cast<std::size_t>(first)].view());
    for (int i = first + 1; continuesLine(i); ++i)
        text += configLines.lines[static_cast<std::size_t>(i)].view();
    return text;
}

bool rewriteWholeLine(int first, std::string_view text) {
    int last = first;
    while (continuesLine(last + 1)) ++last;
    const auto room = static_cast<std::size_t>(last - first + 1) * linePieceLength;
    if (text.size() > room) return false;
    for (int i = first; i <= last; ++i) {
        const std::size_t piece = i < last ? std::min(text.size(), linePieceLength) : text.size();
        configLines.lines[static_cast<std::size_t>(i)] = text.substr(0, piece);
        text.remove_prefix(piece);
    }
    return true;
}

int lineStartAfter(int index, int count) {
    for (int k = 0; k < count; ++k) index = nextLineStart(index);
    return index;
}

void (*rewriteWatcher)(Rewrite why, int entry) = nullptr;

void noteRewrite(Rewrite why, int entry) {
    if (rewriteWatcher) rewriteWatcher(why, entry);
}

void dropContinuation(int index) {
    const int next = nextLineStart(index);
    for (int i = index + 1; i < next; ++i) configLines.lines[static_cast<std::size_t>(i)] = "";
}

void replaceLine(int first, std::string_view text) {
    dropContinuation(first);
    configLines.lines[static_cast<std::size_t>(first)] = text;
}

void resetConfigStore() {
    configLines = ConfigLines{};
    newUserPending = 0;
    newUserIndex = 0;
    forgetLoadedFile();
}
