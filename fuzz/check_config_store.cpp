#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "app/main_flow.h"
#include "config/config_lines.h"
#include "editors/user_record.h"
#include "fuzz/check_support.h"
#include "fuzz/checks.h"
#include "tests/support/script_run.h"

std::string checkConfigStore(FuzzInput data) {
    const std::string input = bytesOf(data);
    removeScratchFiles();
    writeBytes(configName, input);
    resetProgramState(std::make_unique<HeadlessBackend>(std::vector<int>(8, 'x')));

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
        if (keysRanOut([] { saveConfig(takePendingUserBlock()); }))
            return "the save waited for a key";
    } catch (const ProgramEnd&) {
        const bool kept = readBytes(configName) == input && !exists(newName);
        return std::string("the save failed in a scratch directory") +
               (kept ? "" : ", and cv.cfg was not kept");
    }

    if (exists(newName)) return "new.cfg was left behind";
    if (readBytes(backupName) != input) return "backup.cfg is not the loaded file";
    // A line holding "*DELETED" anywhere, across its pieces too, goes whole.
    std::vector<std::string> kept;
    std::string expected;
    for (std::size_t first = 0, end = 0; first < pieces.size(); first = end) {
        std::string line;
        for (end = first; end < pieces.size() && (end == first || !pieces[end - 1].ends_with('\n'));
             ++end)
            line += pieces[end];
        if (isDeleted(line)) continue;
        for (std::size_t i = first; i < end; ++i) {
            kept.push_back(pieces[i]);
            expected += crlf(pieces[i]);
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
