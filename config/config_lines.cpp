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

#include "console/console.h"
#include "editors/user_record.h"
#include "ui/window.h"

ConfigLines configLines;
std::int16_t newUserPending = 0;
std::int16_t newUserIndex = 0;

namespace {

constexpr const char* configName = "cv.cfg";
constexpr const char* newName = "new.cfg";
constexpr const char* backupName = "backup.cfg";
constexpr char endOfFile = 0x1A;  // Ctrl-Z

mode_t loadedMode = 0644;

// The load's messages stand on the top row, are acknowledged with a key and
// stay there when the program ends.
void loadMessage(const std::string& text) {
    moveCursor(1, 1);
    printStdout("%s\n", text.c_str());
    readKey();
}

std::optional<std::string> readWholeFile(int fd) {
    std::string bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    while (true) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string reason(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// Writes bytes to a fresh file at path and flushes it to disk. On failure
// nothing is left at path and the reason is returned.
std::optional<std::string> writeFreshFile(const char* path, std::string_view bytes, mode_t mode) {
    struct stat st {};
    if (lstat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::string(path) + " is a directory";
        if (unlink(path) != 0) return reason(path, errno);
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return reason(path, errno);
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (ok && fchmod(fd, mode) != 0) ok = false, error = errno;
    if (ok && fsync(fd) != 0) ok = false, error = errno;
    if (close(fd) != 0 && ok) ok = false, error = errno;
    if (!ok) {
        unlink(path);
        return reason(path, error);
    }
    return std::nullopt;
}

// Keeps the current cv.cfg as backup.cfg without ever moving cv.cfg away: a
// hard link where the file system has them, a copy elsewhere.
std::optional<std::string> keepBackup() {
    struct stat st {};
    if (stat(configName, &st) != 0) return std::nullopt;  // nothing left to keep
    if (unlink(backupName) != 0 && errno != ENOENT) return reason(backupName, errno);
    if (linkat(AT_FDCWD, configName, AT_FDCWD, backupName, AT_SYMLINK_FOLLOW) == 0)
        return std::nullopt;
    const int fd = open(configName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reason(configName, errno);
    const auto bytes = readWholeFile(fd);
    close(fd);
    if (!bytes) return reason(configName, errno);
    return writeFreshFile(backupName, *bytes, st.st_mode & 07777);
}

void syncDirectory() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::optional<std::string> replaceConfig(std::string_view bytes) {
    struct stat st {};
    const mode_t mode = stat(configName, &st) == 0 ? (st.st_mode & 07777) : loadedMode;
    if (auto error = writeFreshFile(newName, bytes, mode)) return error;
    // A cv.cfg that is a symbolic link keeps being one: the file it names is
    // replaced. Across file systems that cannot be done atomically, so it is
    // refused rather than half done, before backup.cfg is touched.
    std::string target = configName;
    if (lstat(configName, &st) == 0 && S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(configName, nullptr),
                                                                   &std::free);
        if (resolved) target = resolved.get();
        struct stat written {};
        if (stat(target.c_str(), &st) == 0 && stat(newName, &written) == 0 &&
            st.st_dev != written.st_dev) {
            unlink(newName);
            return reason(configName, EXDEV);
        }
    }
    if (auto error = keepBackup()) {
        unlink(newName);
        return error;
    }
    if (rename(newName, target.c_str()) != 0) {
        const int error = errno;
        unlink(newName);
        return reason(configName, error);
    }
    syncDirectory();
    return std::nullopt;
}

// The save must not be cut short by a signal: it either happens whole or the
// old file stays.
class SignalBlock {
  public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

  private:
    sigset_t saved_{};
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
    const auto written = static_cast<std::size_t>(
        std::clamp<int>(table.lineCount - 1, 0, static_cast<int>(table.lines.size())));
    std::vector<bool> kept(written, true);
    // A piece continues the line of the piece before it when that one holds
    // text but no newline; an emptied entry belongs to no line.
    auto continues = [&](std::size_t i) {
        const ConfigLine& before = table.lines[i - 1];
        return !before.empty() && !before.view().ends_with('\n');
    };
    for (std::size_t start = 0, end = 0; start < written; start = end) {
        bool deleted = false;
        for (end = start; end < written && (end == start || continues(end)); ++end)
            deleted = deleted || table.lines[end].contains("*DELETED");
        if (deleted)
            std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start),
                      kept.begin() + static_cast<std::ptrdiff_t>(end), false);
    }
    return kept;
}

std::string renderConfig(const ConfigLines& table, bool userPending, int userIndex) {
    std::string out;
    out.reserve(table.lines.size() * 48);
    const int written = table.lineCount - 1;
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
    appendWithCrLf(out, formatUserBlock(currentUser));
    for (int i = at; i < written; ++i)
        appendWithCrLf(out, table.lines[static_cast<std::size_t>(i)].view());
    return out;
}

int loadConfig() {
    const int fd = open(configName, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        loadMessage("No cv.cfg found..Press a key");
        return 0;
    }
    if (fd < 0) {
        loadMessage(std::string("cv.cfg cannot be read: ") + std::strerror(errno) +
                    "..Press a key");
        endProgram(1, ExitView::keepTopRow);
    }
    struct stat st {};
    if (fstat(fd, &st) == 0) loadedMode = st.st_mode & 07777;
    const auto bytes = readWholeFile(fd);
    const int readError = errno;
    close(fd);
    if (!bytes) {
        loadMessage(std::string("cv.cfg cannot be read: ") + std::strerror(readError) +
                    "..Press a key");
        endProgram(1, ExitView::keepTopRow);
    }
    // A NUL byte would silently cut a line short and lose the rest of it at
    // the save: such a file is not a configuration we can keep whole.
    const std::string_view text(*bytes);
    if (text.substr(0, text.find(endOfFile)).find('\0') != std::string_view::npos) {
        loadMessage("cv.cfg is not a text file (it holds NUL bytes)..Press a key");
        endProgram(1, ExitView::keepTopRow);
    }
    auto pieces = splitIntoPieces(text, maxLinePieces);
    if (pieces.size() > static_cast<std::size_t>(maxLinePieces)) {
        loadMessage("cv.cfg has too many lines (more than 32766)..Press a key");
        endProgram(1, ExitView::keepTopRow);
    }
    pieces.emplace_back();  // the empty extra entry that is never written back
    configLines.lines = std::move(pieces);
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
    return 1;
}

void saveConfig() {
    std::optional<std::string> error;
    {
        SignalBlock block;
        error = replaceConfig(renderConfig(configLines, newUserPending == 1, newUserIndex));
    }
    currentUser = UserRecord{};
    if (error) {
        std::string message = "Not saved, cv.cfg kept: " + *error;
        if (message.size() > 79) message.resize(79);
        showAlert(message, 1);
    }
}

bool continuesLine(int index) {
    const int written =
        std::min<int>(configLines.lineCount - 1, static_cast<int>(configLines.lines.size()));
    if (index <= 0 || index >= written) return false;
    const ConfigLine& before = configLines.lines[static_cast<std::size_t>(index) - 1];
    return !before.empty() && !before.view().ends_with('\n');
}

int nextLineStart(int index) {
    const int written =
        std::min<int>(configLines.lineCount - 1, static_cast<int>(configLines.lines.size()));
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

void resetConfigStore() {
    configLines = ConfigLines{};
    newUserPending = 0;
    newUserIndex = 0;
    loadedMode = 0644;
}
