// The load and the save: cv.cfg read into the table, and the table (with a
// pending user block) written back through the file handling.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "config/config_lines.h"

namespace {

// What makes the run end with the message.
StoreOutcome failure(std::string message) {
    return {std::move(message), true};
}

std::string cannotRead() {
    return std::string("cv.cfg cannot be read: ") + std::strerror(errno);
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

}  // namespace

StoreOutcome readConfig() {
    // Looked at before it is opened: opening a FIFO waits for a writer, and
    // a device is no configuration (/dev/zero reads without end).
    struct stat st {};
    const bool looked = stat(configName, &st) == 0;
    if (looked && !S_ISREG(st.st_mode)) return failure("cv.cfg is not a regular file");
    // Only a missing file is the missing-file case: any other failure says why.
    if (!looked && errno != ENOENT) return failure(cannotRead());
    const FileDescriptor fd(open(configName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) return {"No cv.cfg found", false};
    if (fd.get() < 0) return failure(cannotRead());
    // It may have been replaced between the look and the open.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return failure("cv.cfg is not a regular file");
    const std::string tooLarge =
        "cv.cfg is too large (more than " + std::to_string(maxConfigBytes) + " bytes)";
    if (st.st_size > maxConfigBytes) return failure(tooLarge);
    const auto bytes = readWholeFile(fd.get(), static_cast<std::size_t>(maxConfigBytes));
    if (!bytes && errno == EFBIG) return failure(tooLarge);
    if (!bytes) return failure(cannotRead());
    // A NUL byte would silently cut a line short and lose the rest of it at
    // the save: such a file is not a configuration we can keep whole.
    const std::string_view text(*bytes);
    if (text.substr(0, text.find(endOfFile)).find('\0') != std::string_view::npos)
        return failure("cv.cfg is not a text file (it holds NUL bytes)");
    auto pieces = splitIntoPieces(text, maxLinePieces);
    if (pieces.size() > static_cast<std::size_t>(maxLinePieces))
        return failure("cv.cfg has too many lines (more than 32766)");
    pieces.emplace_back();  // the empty extra entry that is never written back
    configLines.lines = std::move(pieces);
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
    rememberLoadedFile(st);
    return {};
}

StoreOutcome writeConfig(std::string_view newUserBlock) {
    std::optional<std::string> alert;
    {
        SignalBlock block;
        alert = replaceConfigFile(
            renderConfig(configLines, newUserPending == 1, newUserIndex, newUserBlock));
    }
    if (!alert) return {};
    return failure(std::move(*alert));
}
