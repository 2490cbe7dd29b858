#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_lines.h"
#include "config/line_helpers.h"
#include "console/console.h"
#include "editors/echo_line.h"
#include "editors/editor_state.h"
#include "editors/editors.h"
#include "editors/value_text.h"
#include "ui/chooser.h"
#include "ui/click_map.h"
#include "ui/field_editor.h"
#include "ui/list_bar.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

// Moves the highlight one entry up or down (a ListDirection) in the open editor.
void moveDescHighlight(int direction);

namespace {

constexpr int topRow = 3;
constexpr int bottomRow = 24;
constexpr int listRows = bottomRow - topRow + 1;
constexpr int idColumn = 7;
constexpr int cyan = 3;
constexpr int pageMoves = listRows - 1;
constexpr std::size_t idLength = 20, descriptionLength = 30, groupLength = 20;

}  // namespace

// One opening of the editor.
struct EchoEditor {
    Window* window = nullptr;
    // A value read longer than its limit is held whole.
    std::vector<ValueText<idLength + 2>> echoIds;
    std::vector<ValueText<descriptionLength + 2>> descriptions;
    std::vector<ValueText<groupLength + 2>> groups;
    std::vector<std::int16_t> lineIndexes;
    int entryCount = 0;
    ListCursor list{highlightRow, topRow, listRows, pageMoves};
};

namespace {

class OpenEditorScope {
  public:
    explicit OpenEditorScope(EchoEditor& editor) { editorState.openEditor = &editor; }
    ~OpenEditorScope() { editorState.openEditor = nullptr; }
    OpenEditorScope(const OpenEditorScope&) = delete;
    OpenEditorScope& operator=(const OpenEditorScope&) = delete;
};

// Gives the array count blank elements. A true answer from allocationFails() is reported just as a
// real std::bad_alloc is, so callers handle one kind of failure.
template <typename T>
bool allocateArray(std::vector<T>& array, int count) {
    if (allocationFails()) return false;
    try {
        array.assign(static_cast<std::size_t>(count), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int lineOfEntry(const EchoEditor& e, int entry) {
    return e.lineIndexes[static_cast<std::size_t>(entry)];
}

// The fields are read from past "Desc" and its one blank, space or tab.
void splitEntry(EchoEditor& e, int entry, std::string_view line) {
    const auto at = static_cast<std::size_t>(entry);
    const std::size_t start = keywordValueStart(line, keywordText(Keyword::desc));
    const EchoFields fields = readEchoFields(line.substr(std::min(start, line.size())));
    e.echoIds[at] = fields.id;
    e.descriptions[at] = fields.description;
    e.groups[at] = fields.group;
}

// False when the arrays could not be had; the descriptions array failing
// ends the program, as it always has.
bool collectEntries(EchoEditor& e) {
    e.entryCount = 0;
    for (int i = findKeywordLine(Keyword::desc); i < lineEnd();
         i = findKeywordLine(Keyword::desc, nextLine(i)))
        ++e.entryCount;
    // An empty list needs no storage, so a null answer to a zero-size request
    // can never stop it.
    if (e.entryCount == 0) return true;
    if (!allocateArray(e.descriptions, e.entryCount)) fatalAlert("MEMORY ERROR");
    if (!allocateArray(e.echoIds, e.entryCount) || !allocateArray(e.groups, e.entryCount) ||
        !allocateArray(e.lineIndexes, e.entryCount)) {
        showAlert("MEMORY ERROR");
        return false;
    }
    for (int i = findKeywordLine(Keyword::desc), entry = 0; i < lineEnd() && entry < e.entryCount;
         i = findKeywordLine(Keyword::desc, nextLine(i))) {
        e.lineIndexes[static_cast<std::size_t>(entry)] = static_cast<std::int16_t>(i);
        splitEntry(e, entry++, lineText(i));
    }
    return true;
}

// A value longer than its column shows its first characters.
void printEntry(const EchoEditor& e, int entry) {
    const auto at = static_cast<std::size_t>(entry);
    const FileTextWriting asFileText;
    consolePrint("Desc %-20.20s %-30.30s %-20.20s", e.echoIds[at].c_str(),
                 e.descriptions[at].c_str(), e.groups[at].c_str());
}

void printRow(const EchoEditor& e, int row) {
    const int entry = e.list.itemOnRow(row);
    moveCursor(2, row);
    if (entry >= 0 && entry < e.entryCount) printEntry(e, entry);
}

constexpr ListBar idBar{.column = idColumn,
                        .barWidth = idLength,
                        .plainWidth = idLength + 1,
                        .barBackground = 7,
                        .plainBackground = 0};

void showId(EchoEditor& e, int row, int entry) {
    printFileText(*e.window, e.echoIds[static_cast<std::size_t>(entry)].view().substr(0, idLength),
                  idColumn, row);
}

// Draws only. The caller must update highlightRow and currentEntry itself.
void highlight(EchoEditor& e, int row, int entry) {
    drawListBar(idBar, row, [&] { showId(e, row, entry); });
}

void unhighlight(EchoEditor& e, int row, int entry) {
    drawPlainRow(idBar, row, [&] { showId(e, row, entry); });
}

// Every row, from the list's top entry on.
void redraw(const EchoEditor& e) {
    const int first = e.list.firstShown();
    setBackground(0);
    for (int k = 0; k < listRows; ++k) {
        moveCursor(2, topRow + k);
        if (first + k < e.entryCount) printEntry(e, first + k);
    }
}

// The field ends an accepted value with a newline; an echo line is made of
// its fields without one.
template <std::size_t N>
void removeNewlines(ValueText<N>& text) {
    std::string kept(text.view());
    std::erase(kept, '\n');
    text = kept;
}

EchoFields fieldsOf(const EchoEditor& e, int entry) {
    const auto at = static_cast<std::size_t>(entry);
    return {std::string(e.echoIds[at].view()), std::string(e.descriptions[at].view()),
            std::string(e.groups[at].view())};
}

// A line with a value longer than its limit may need more entries when it
// is rewritten: false when the table has no room for the longest line its
// fields can be given, as each can be typed no longer than it was read.
bool hasRoomToRewrite(const EchoEditor& e, int entry) {
    EchoFields longest = fieldsOf(e, entry);
    longest.id.resize(std::max(longest.id.size(), idLength), ' ');
    longest.description.resize(std::max(longest.description.size(), descriptionLength), ' ');
    longest.group.resize(std::max(longest.group.size(), groupLength), ' ');
    return hasRoomFor(entriesFor(formatEchoLine(longest).size()) -
                      entriesFor(lineLength(lineOfEntry(e, entry))));
}

void rewriteEntry(EchoEditor& e, int entry) {
    const int line = lineOfEntry(e, entry);
    const int entriesBefore = configLines.lineCount;
    // The new text is the whole line: no piece of a long old one stays.
    rewriteLine(line, formatEchoLine(fieldsOf(e, entry)), Rewrite::accepted);
    // A line that grew by an entry moves the lines after it along.
    const int grown = configLines.lineCount - entriesBefore;
    for (std::int16_t& index : e.lineIndexes)
        if (index > line) index = static_cast<std::int16_t>(index + grown);
}

// True when the user accepted a value with Enter.
template <std::size_t N>
bool editValue(EchoEditor& e, ValueText<N>& value, int x, int width, FieldRules rules) {
    const int row = highlightRow;
    const bool accepted =
        editChangedField(*e.window, x, row, width, value.buffer(), value.c_str(), rules) == 1;
    removeNewlines(value);
    moveCursor(2, row);
    printEntry(e, e.list.selected());
    return accepted;
}

void editEntry(EchoEditor& e) {
    if (e.entryCount == 0) return;
    const auto at = static_cast<std::size_t>(e.list.selected());
    if (e.echoIds[at].contains("*DELETED*")) return;
    if (!hasRoomToRewrite(e, e.list.selected())) {
        showAlert("cv.cfg is full: this Desc line could not be rewritten");
        return;
    }
    // All three fields are visited; the line is rewritten only when a value
    // was accepted, so one left with Escape three times stays as it stands.
    // An id or a group is one word: a blank typed into it is refused.
    bool accepted =
        editValue(e, e.echoIds[at], idColumn, 18, {.valueRoom = idLength, .refusesBlanks = true});
    if (editValue(e, e.descriptions[at], 28, 28, {.valueRoom = descriptionLength})) {
        accepted = true;
        // Read back, a description starts at its first character and its
        // blanks at the end are padding: neither kind is kept.
        const std::string_view typed = e.descriptions[at].view();
        const std::size_t first = typed.find_first_not_of(" \t");
        const std::size_t last = typed.find_last_not_of(" \t");
        e.descriptions[at] =
            first == std::string_view::npos ? "" : typed.substr(first, last - first + 1);
    }
    accepted =
        editValue(e, e.groups[at], 59, 18, {.valueRoom = groupLength, .refusesBlanks = true}) ||
        accepted;
    moveCursor(idColumn, highlightRow);
    setBackground(7);
    {
        const FileTextWriting asFileText;
        consolePrint("%-20.20s", e.echoIds[at].c_str());
    }
    setBackground(0);
    if (!accepted) return;
    rewriteEntry(e, e.list.selected());
}

void deleteEntry(EchoEditor& e) {
    if (e.entryCount == 0) return;
    if (lineHolds(lineOfEntry(e, e.list.selected()), "*DELETED*")) return;
    WindowPtr question = openWindow(14, 8, 66, 13, 15, 7, 1, "", 0);
    if (!question) return;  // nothing is deleted without the question
    drawFrame(*question);
    printAt(*question, "Are you sure you want to delete this?", 2, 2);
    const int answer = chooseButton(*question, "   Yes   ", "   No   ", 1);
    closeWindow(std::move(question));
    setForeground(cyan);
    if (answer == 1) {
        const auto at = static_cast<std::size_t>(e.list.selected());
        e.echoIds[at] = "*DELETED* ";
        e.descriptions[at] = "       ";
        e.groups[at] = "      ";
        rewriteLine(lineOfEntry(e, e.list.selected()), "*DELETED*\n", Rewrite::echoDeleted);
        for (int row = topRow; row <= std::min(highlightRow + 1, bottomRow); ++row)
            printRow(e, row);
    }
    printRow(e, highlightRow);
    highlight(e, highlightRow, e.list.selected());
}

auto drawing(EchoEditor& e) {
    return ListDrawing{[&e](int row) { unhighlight(e, row, e.list.itemOnRow(row)); },
                       [&e](int row) { highlight(e, row, e.list.itemOnRow(row)); },
                       [&e] { redraw(e); }};
}

}  // namespace

void moveDescHighlight(int direction) {
    if (!editorState.openEditor || editorState.openEditor->entryCount == 0) return;
    EchoEditor& e = *editorState.openEditor;
    e.list.move(static_cast<ListDirection>(direction), drawing(e));
}

void runEchoDescriptionEditor() {
    EchoEditor editor;
    highlightRow = topRow;
    if (!collectEntries(editor)) return;
    WindowPtr window = openWindow(1, 1, 80, 25, cyan, 0, 15, "Echo Description editor -- VNS", 29);
    if (!window) return;
    editor.window = window.get();
    const OpenEditorScope scope(editor);
    drawFrame(*window);
    moveCursor(2, 2);
    setForeground(14);
    consoleWrite("    Echo-Id                   Echo Description           Group   ");
    setForeground(cyan);
    for (int j = 0; j < listRows && j < editor.entryCount; ++j) {
        moveCursor(2, j + topRow);
        printEntry(editor, j);
    }
    editor.list.open(editor.entryCount);
    if (editor.entryCount > 0) highlight(editor, topRow, 0);

    ClickMap clicks;
    editor.list.bind(clicks, *window, idColumn);
    while (true) {
        const KeyEvent key = readKeyEvent(clicks);
        if (key.character == keyEscape) break;
        if (key.character == keyEnter) {
            editEntry(editor);
            continue;
        }
        if (!key.extended()) continue;
        if (key.scan == scan::up || key.scan == scan::down) {
            moveDescHighlight(
                static_cast<int>(key.scan == scan::up ? ListDirection::up : ListDirection::down));
        } else if (key.scan == scan::pageUp || key.scan == scan::pageDown) {
            editor.list.page(key.scan == scan::pageUp ? ListDirection::up : ListDirection::down,
                             drawing(editor));
        } else if (key.scan == scan::del) {
            deleteEntry(editor);
        }
    }
    editor.window = nullptr;
    closeWindow(std::move(window));
}
