#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config_lines.h"
#include "console/console.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/chooser.h"
#include "ui/click_map.h"
#include "ui/field_editor.h"
#include "ui/list_bar.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

namespace {

constexpr int firstFieldRow = 4, lastFieldRow = 13;
constexpr int labelColumn = 4, valueColumn = 20;

// Row 3 is the block's number, the fields' rows follow it.
const UserField& fieldOfRow(int row) {
    return userFields[static_cast<std::size_t>(row - firstFieldRow)];
}

std::string_view labelOfRow(int row) {
    return row < firstFieldRow ? "User" : fieldOfRow(row).label;
}

int blockCount() {
    int count = 0;
    for (int i = findKeywordLine(userKeyword); i < lineEnd();
         i = findKeywordLine(userKeyword, nextLine(i)))
        ++count;
    return count;
}

// The first line of the block counted as place (0 for the first), or of the
// last one with place -1; -1 when there is none.
int blockLineAt(int place) {
    int found = -1;
    int counted = 0;
    for (int i = findKeywordLine(userKeyword); i < lineEnd();
         i = findKeywordLine(userKeyword, nextLine(i))) {
        if (counted++ == place) return i;
        found = i;
    }
    return place < 0 ? found : -1;
}

// Asks which block to edit; -1 when the question cannot be shown.
int chooseBlock(int count) {
    WindowPtr window = openWindow(20, 5, 60, 9, 4, 15, 1, "", 0);
    // Nothing has changed yet: the user is told and goes back to the menu.
    if (!window) {
        showAlert("Memory allocation error");
        return -1;
    }
    drawFrame(*window);
    moveCursor(4, 3);
    consolePrint("There are %i Users,", count);
    moveCursor(4, 4);
    consolePrint("Which one do you want to edit?");
    int key = 0;
    // An extended key reads as character 0: its scan code is no digit typed.
    do key = readKeyEvent().character;
    while (key < '1' || key > '0' + count);
    closeWindow(std::move(window));
    return key - '1';
}

constexpr ListBar labelBar{.column = labelColumn,
                           .barWidth = 10,
                           .plainWidth = 15,
                           .barBackground = 7,
                           .plainBackground = 1};

void highlightLabel(Window& window, int row) {
    drawListBar(labelBar, row, [&] { printAt(window, labelOfRow(row), labelColumn, row); });
}

// Edits the highlighted field; true when the user accepted a new value with
// Enter. A value the block has no line for, and no room to add one, is
// refused before it is typed: it could not be kept.
bool editHighlightedField(Window& window, UserRecord& record, bool adding) {
    const int k = highlightRow - firstFieldRow + 1;
    if (!adding && !canKeepField(record, k)) {
        showAlert("cv.cfg is full: no line can be added for " +
                  std::string(labelOfRow(highlightRow)));
        return false;
    }
    const UserField& field = fieldOfRow(highlightRow);
    const std::span<char> buffer = field.buffer(record);
    // Passwords are echoed as stars; the record keeps them as typed.
    std::optional<MaskedInput> mask;
    if (field.secret) mask.emplace();
    return editChangedField(window, valueColumn, highlightRow, field.width, buffer,
                            buffer.data()) == 1;
}

// A password shows as stars up to its newline.
std::string masked(std::string_view value) {
    const std::size_t visible = std::min(value.find('\n'), value.size());
    return std::string(visible, '*') + std::string(value.substr(visible));
}

// The ten values beside their labels; a value longer than its field shows
// its first characters, cut at the field's end.
void showUserFields(UserRecord& record, Window& window) {
    for (int row = firstFieldRow; row <= lastFieldRow; ++row) {
        const UserField& field = fieldOfRow(row);
        std::string_view value(field.buffer(record).data());
        if (value.find('\n') > static_cast<std::size_t>(field.width))
            value = value.substr(0, static_cast<std::size_t>(field.width));
        printFileText(window, field.secret ? masked(value) : std::string(value), valueColumn, row);
    }
}

constexpr int fieldRows = lastFieldRow - firstFieldRow + 1;

// The labels' list: every field has its row, and PgUp and PgDn do not move it.
ListCursor labelList() {
    return ListCursor(highlightRow, firstFieldRow, fieldRows, 0, fieldRows);
}

int moveUserHighlight(int direction, Window& window) {
    if (direction != static_cast<int>(ListDirection::up) &&
        direction != static_cast<int>(ListDirection::down))
        return 0;
    ListCursor list = labelList();
    list.move(static_cast<ListDirection>(direction),
              ListDrawing{[&](int row) {
                              setForeground(window.textColour);
                              drawPlainRow(labelBar, row, [&] {
                                  printAt(window, labelOfRow(row), labelColumn, row);
                              });
                          },
                          [&](int row) { highlightLabel(window, row); }, noScroll});
    return 1;
}

}  // namespace

void editUsers() {
    int choice = 2;
    if (newUserPending == 0) {
        WindowPtr window = openWindow(21, 11, 59, 13, 15, 7, 1, "Do You Want To:", 16);
        // Spelt as users know it.
        if (!window) fatalAlert("error 1 - Memory alloation");
        drawFrame(*window);
        choice = chooseButton(*window, "Add User", "Edit User", 1);
        closeWindow(std::move(window));
    }
    const int count = blockCount();
    const bool adding = choice == 1 && newUserPending == 0;

    UserRecord record;
    int lastBlock = 0;  // where a new user goes after
    if (adding) {
        const int last = blockLineAt(-1);
        // A file the next start would refuse is never saved.
        if (!hasRoomForLinesAt(last >= 0 ? userBlockEnd(last) : lineEnd(), newUserBlockLines)) {
            showAlert("cv.cfg is full: no user can be added");
            return;
        }
        record.userNumber = static_cast<std::int16_t>(count + 1);
        // No block yet: the new one goes at the end of the table.
        lastBlock = last >= 0 ? last : lineEnd();
        setUserDefaults(record);
    } else {
        // With no block the choice could never end: say so and change nothing.
        if (count == 0) {
            showAlert("There are no users to edit");
            return;
        }
        const int place = chooseBlock(count);
        if (place < 0) return;
        record.blockLine = static_cast<std::int16_t>(blockLineAt(place));
        readUserBlock(record);
    }

    WindowPtr window = openWindow(1, 5, 80, 19, 15, 1, 15, "User Editor -- Varnoset ", 24);
    // Spelt as users know it.
    if (!window) fatalAlert("Memmory Allocaton Error");
    drawFrame(*window);
    for (int row = 3; row <= lastFieldRow; ++row)
        printAt(*window, labelOfRow(row), labelColumn, row);
    showUserFields(record, *window);
    highlightLabel(*window, firstFieldRow);
    ListCursor list = labelList();
    list.open(fieldRows);

    ClickMap clicks;
    list.bind(clicks, *window, labelColumn);
    UserFields accepted;  // only these lines of the block are rewritten
    int key = 0;
    while (key != keyEscape) {
        showUserFields(record, *window);
        const KeyEvent event = readKeyEvent(clicks);
        key = event.character;
        if (key == keyEnter) {
            if (editHighlightedField(*window, record, adding))
                accepted.set(static_cast<std::size_t>(highlightRow - firstFieldRow));
        } else if (event.extended()) {
            if (event.scan == scan::up)
                moveUserHighlight(static_cast<int>(ListDirection::up), *window);
            if (event.scan == scan::down)
                moveUserHighlight(static_cast<int>(ListDirection::down), *window);
        }
    }
    if (adding)
        storeNewUser(record, lastBlock);
    else
        writeUserBlock(record, accepted);
    closeWindow(std::move(window));
}
