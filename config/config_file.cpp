#include "config/config_file.h"

#include <vector>

#include "config/save_text.h"

namespace {

// An alert is said on the top row, in at most this many columns.
constexpr std::size_t alertWidth = 79;

// An error's text is marked in the alert being made, so that fitted() can
// shorten error texts, and only them, where the whole would not fit: the
// names of the files an alert speaks of always do.
constexpr char errorOpen = '\x01';
constexpr char errorClose = '\x02';

}  // namespace

std::string errorText(int error) {
    return errorOpen + std::string(systemErrorText(error)) + errorClose;
}

std::string reason(const std::string& what, int error) {
    return what + " (" + errorText(error) + ")";
}

std::string fitted(const std::string& marked) {
    struct Piece {
        std::string text;
        bool error = false;
        std::size_t keep = 0;
    };
    std::vector<Piece> pieces;
    std::size_t total = 0;
    for (std::size_t at = 0; at < marked.size();) {
        const bool error = marked[at] == errorOpen;
        if (error) ++at;
        const std::size_t end = marked.find(error ? errorClose : errorOpen, at);
        const std::size_t stop = end == std::string::npos ? marked.size() : end;
        std::string text = marked.substr(at, stop - at);
        total += text.size();
        pieces.push_back({text, error, text.size()});
        at = error && end != std::string::npos ? stop + 1 : stop;
    }
    while (total > alertWidth) {
        Piece* longest = nullptr;
        for (Piece& piece : pieces)
            if (piece.error && piece.keep > 1 && (!longest || piece.keep > longest->keep))
                longest = &piece;
        if (!longest) break;
        --longest->keep;
        --total;
    }
    std::string said;
    for (const Piece& piece : pieces)
        said += piece.keep == piece.text.size() ? piece.text
                                                : piece.text.substr(0, piece.keep - 1) + ".";
    return said;
}

std::string editsName(int i) {
    return i == 0 ? std::string("new.cfg") : "new" + std::to_string(i) + ".cfg";
}
