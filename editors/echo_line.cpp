#include "editors/echo_line.h"

#include <algorithm>
#include <vector>

#include "config/line_helpers.h"

namespace {

constexpr std::size_t idWidth = 20, descriptionWidth = 30, groupWidth = 20;
constexpr std::size_t layoutBlanks = 11;  // between the id and the description
// Past this position a lone word is the group of a line written with an
// empty description.
constexpr std::size_t loneGroupFrom = 60;

struct Word {
    std::size_t start, end;
};

std::vector<Word> wordsFrom(std::string_view text, std::size_t position) {
    std::vector<Word> words;
    while (true) {
        while (position < text.size() && isBlank(text[position])) ++position;
        if (position >= text.size()) return words;
        const std::size_t start = position;
        while (position < text.size() && !isBlank(text[position])) ++position;
        words.push_back({start, position});
    }
}

std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

}  // namespace

EchoFields readEchoFields(std::string_view value) {
    const std::string_view text = value.substr(0, value.find('\n'));
    EchoFields fields;
    std::size_t idEnd = 0;
    while (idEnd < text.size() && !isBlank(text[idEnd])) ++idEnd;
    fields.id = text.substr(0, idEnd);
    const std::vector<Word> words = wordsFrom(text, idEnd);
    const std::size_t width = std::max(idWidth, idEnd);
    const std::size_t descriptionStart = width + layoutBlanks;
    const bool editorLayout =
        text.size() > descriptionStart &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(idEnd),
                    text.begin() + static_cast<std::ptrdiff_t>(descriptionStart), isBlank);
    if (editorLayout) {
        std::size_t end = text.size();
        if (!words.empty() && words.back().start >= descriptionStart + descriptionWidth + 1) {
            fields.group = text.substr(words.back().start, words.back().end - words.back().start);
            end = words.back().start;
        }
        fields.description = trimmedEnd(text.substr(descriptionStart, end - descriptionStart));
    } else if (words.size() >= 2) {
        const Word& last = words.back();
        fields.group = text.substr(last.start, last.end - last.start);
        const std::size_t from = words.front().start;
        fields.description = text.substr(from, words[words.size() - 2].end - from);
    } else if (words.size() == 1) {
        const std::string_view word = text.substr(words[0].start, words[0].end - words[0].start);
        (words[0].start >= loneGroupFrom ? fields.group : fields.description) = word;
    }
    return fields;
}

std::string formatEchoLine(const EchoFields& fields) {
    return "Desc " + padded(fields.id, idWidth) + std::string(layoutBlanks, ' ') +
           padded(fields.description, descriptionWidth) + " " + padded(fields.group, groupWidth) +
           "\n";
}
