// The load and the save: cv.cfg read into the table, and the table (with a
// pending user block) written back through the file handling.
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "config/config_lines.h"
#include "config/save_text.h"

namespace {

// What makes the run end with the message.
StoreOutcome failure(std::string message) {
    return {std::move(message), true};
}

std::string cannotRead(int error) {
    return std::string("cv.cfg cannot be read: ") + systemErrorText(error);
}

}  // namespace

StoreOutcome readConfig() {
    const std::string tooLarge =
        "cv.cfg is too large (more than " + std::to_string(maxConfigBytes) + " bytes)";
    ConfigFileRead read = readConfigFile(static_cast<std::size_t>(maxConfigBytes));
    switch (read.result) {
        case ConfigFileRead::Result::read:
            break;
        case ConfigFileRead::Result::missing:
            return {"No cv.cfg found", false};
        case ConfigFileRead::Result::notRegular:
            return failure("cv.cfg is not a regular file");
        case ConfigFileRead::Result::tooLarge:
            return failure(tooLarge);
        case ConfigFileRead::Result::failed:
            return failure(cannotRead(read.error));
    }
    // A NUL byte would silently cut a line short and lose the rest of it at
    // the save: such a file is not a configuration we can keep whole.
    const std::string_view text(read.bytes);
    if (text.substr(0, text.find(endOfFile)).find('\0') != std::string_view::npos)
        return failure("cv.cfg is not a text file (it holds NUL bytes)");
    auto pieces = splitIntoPieces(text, maxLinePieces);
    if (pieces.size() > static_cast<std::size_t>(maxLinePieces))
        return failure("cv.cfg has too many lines (more than 32766)");
    pieces.emplace_back();  // the empty extra entry that is never written back
    configLines.lines = std::move(pieces);
    configLines.lineCount = static_cast<std::int16_t>(configLines.lines.size());
    return {};
}

StoreOutcome writeConfig(std::string_view newUserBlock) {
    std::optional<std::string> alert;
    {
        const UninterruptedSave uninterrupted;
        alert = replaceConfigFile(
            renderConfig(configLines, newUserPending == 1, newUserIndex, newUserBlock));
    }
    if (!alert) return {};
    return failure(std::move(*alert));
}
