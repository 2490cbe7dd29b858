// The mood, origin and shift-key editors: one design, driven by the table of
// constants in which the three differ.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_lines.h"
#include "config/line_helpers.h"
#include "console/console.h"
#include "editors/editor_state.h"
#include "editors/editors.h"
#include "editors/value_text.h"
#include "ui/click_map.h"
#include "ui/field_editor.h"
#include "ui/list_bar.h"
#include "ui/list_cursor.h"
#include "ui/window.h"

namespace {

struct SlotListKind {
    Keyword blockKeyword;  // what the block's first line begins with
    int keywordLines;      // the lines listed by the block test: 2 for a pair
    // The keyword and its blank are taken off a line to fill its slot, and
    // this put back in front on writing; empty when the slot is the whole line.
    std::string_view prefix;
    // What a line inside the block must contain to be listed and written.
    std::string_view lineMark;
    std::string_view forcedFirst;  // the first slot's text on opening, if any
    int left, top, right, bottom;
    std::string_view caption;
    int captionLength;  // the width it is centred in (Window)
    int listColumn;
    // The list's bar (a ListBar of these widths): blanks under the bar drawn
    // on opening and by a move, and over the row the bar leaves.
    int openingBar;
    int movedBar;
    int leftBehind;
    int pageMoves;  // single moves per PgUp or PgDn
    int fieldWidth;
    std::string_view missingBlock;  // the alert when there is nothing to list
};

constexpr SlotListKind moodKind{
    .blockKeyword = Keyword::mood,
    .keywordLines = 2,
    .prefix = "Mood ",
    .lineMark = "Mood ",
    .forcedFirst = "I Love VNS " VARNOSET_VERSION "\n",
    .left = 21,
    .top = 1,
    .right = 55,
    .bottom = 23,
    .caption = "Moods -- Varnoset ",
    .captionLength = 24,
    .listColumn = 4,
    .openingBar = 24,
    .movedBar = 25,
    .leftBehind = 30,
    .pageMoves = 20,
    .fieldWidth = 26,
    .missingBlock = "No block of Mood lines in cv.cfg",
};
constexpr SlotListKind originKind{
    .blockKeyword = Keyword::origin,
    .keywordLines = 2,
    .prefix = "Origin ",
    .lineMark = "Origin ",
    .forcedFirst = "",
    .left = 3,
    .top = 1,
    .right = 77,
    .bottom = 23,
    .caption = "Origins -- Varnoset ",
    .captionLength = 24,
    .listColumn = 4,
    .openingBar = 62,
    .movedBar = 62,
    .leftBehind = 67,
    .pageMoves = 20,
    .fieldWidth = 63,
    .missingBlock = "No block of Origin lines in cv.cfg",
};
// The shift-key lines are taken whole, keyword and all.
constexpr SlotListKind shiftKeyKind{
    .blockKeyword = Keyword::shiftKey,
    .keywordLines = 1,
    .prefix = "",
    .lineMark = "ShiftF",
    .forcedFirst = "",
    .left = 1,
    .top = 6,
    .right = 80,
    .bottom = 18,
    .caption = "Shift Keys -- Varnoset ",
    .captionLength = 24,
    .listColumn = 3,
    .openingBar = 76,
    .movedBar = 76,
    .leftBehind = 76,
    .pageMoves = 12,
    .fieldWidth = 74,
    .missingBlock = "No ShiftF1 line in cv.cfg",
};

constexpr int firstListRow = 3;

// Where a listed slot's line is, and whether it goes back on leaving: only a
// value the user accepted with Enter (and the forced first mood) is written,
// so every other line stays as it is.
struct SlotLine {
    int index = 0;
    bool rewrite = false;
    bool forced = false;  // the forced first mood, not changed since
};

template <std::size_t Width, std::size_t Count>
class SlotList {
  public:
    SlotList(const SlotListKind& kind, std::array<ValueText<Width>, Count>& slots)
        : kind_(kind), slots_(slots) {}

    void run() {
        if (!collect()) {
            // Nothing of this kind to list: say so and leave every line alone.
            showAlert(kind_.missingBlock);
            return;
        }
        WindowPtr window = openWindow(kind_.left, kind_.top, kind_.right, kind_.bottom, 15, 1, 15,
                                      kind_.caption, kind_.captionLength);
        if (!window) {
            // Nothing was shown, so nothing is written back either.
            showAlert("Memory allocation error");
            return;
        }
        drawFrame(*window);
        for (int k = 0; k < listed_; ++k)
            printFileText(*window, shown(k), kind_.listColumn, rowOf(k));
        drawListBar(bar(kind_.openingBar), firstListRow, [&] { showSlot(*window, firstListRow); });
        // Every slot has its row: the list never scrolls.
        ListCursor list(highlightRow, firstListRow, listed_, kind_.pageMoves);
        list.open(listed_);

        ClickMap clicks;
        list.bind(clicks, *window, kind_.listColumn);
        for (KeyEvent key = readKeyEvent(clicks); key.character != keyEscape;
             key = readKeyEvent(clicks)) {
            if (key.character == keyEnter) {
                const int k = highlightRow - firstListRow;
                if (editChangedField(*window, kind_.listColumn, highlightRow, kind_.fieldWidth,
                                     slot(k).buffer(), slot(k).c_str(),
                                     {.valueRoom = slotRoom}) == 1)
                    accept(k);
            } else if (key.extended()) {
                list.moveByKey(key.scan, drawing(*window));
            }
        }
        closeWindow(std::move(window));
        writeBack();
    }

  private:
    // Lists the block's lines of this editor's kind; a block cut short by the
    // end of the table, or with foreign lines in it, lists fewer slots, and
    // the lines left out are never touched.
    bool collect() {
        const int start = findBlock(kind_.blockKeyword);
        if (start < 0) return false;
        listed_ = 0;
        for (int i = start, k = 0; k < static_cast<int>(Count) && i < lineEnd();
             i = nextLine(i), ++k) {
            // The lines the block test found are listed by it.
            if (k >= kind_.keywordLines && !lineHolds(i, kind_.lineMark)) continue;
            const std::string text = lineText(i);
            const std::string copy =
                kind_.prefix.empty() ? text : keywordValue(text, keywordText(kind_.blockKeyword));
            SlotLine& where = lines_[static_cast<std::size_t>(listed_)];
            where.index = i;
            where.rewrite = false;
            where.forced = false;
            slot(listed_++) = copy;
        }
        if (listed_ == 0) return false;
        // Only the block's own first line is forced, never a later one.
        if (!kind_.forcedFirst.empty() && lines_[0].index == start) {
            slot(0) = kind_.forcedFirst;
            lines_[0].rewrite = true;
            lines_[0].forced = true;
        }
        return true;
    }

    void accept(int k) {
        if (k < 0 || k >= listed_) return;
        SlotLine& where = lines_[static_cast<std::size_t>(k)];
        where.rewrite = true;
        where.forced = false;
    }

    void writeBack() {
        for (int k = 0; k < listed_; ++k) {
            const SlotLine& where = lines_[static_cast<std::size_t>(k)];
            if (!where.rewrite) continue;
            // The slot's text is the whole line now.
            std::string line(kind_.prefix);
            line += slot(k).view();
            rewriteLine(where.index, line, where.forced ? Rewrite::forcedFirst : Rewrite::accepted);
        }
    }

    auto drawing(Window& window) {
        const ListBar moved = bar(kind_.movedBar);
        return ListDrawing{[this, &window, moved](int row) {
                               drawPlainRow(moved, row, [&] { showSlot(window, row); });
                           },
                           [this, &window, moved](int row) {
                               drawListBar(moved, row, [&] { showSlot(window, row); });
                           },
                           noScroll};
    }

    ListBar bar(int width) const { return {kind_.listColumn, width, kind_.leftBehind, 7, 1}; }
    void showSlot(Window& window, int row) {
        printFileText(window, shown(row - firstListRow), kind_.listColumn, row);
    }

    // The characters a slot holds as made, its newline left out.
    static constexpr int slotRoom = static_cast<int>(Width) - 2;
    // A long value shows its first characters, as many as a slot holds.
    std::string_view shown(int k) {
        const std::string_view text = slot(k).view();
        return text.find('\n') > static_cast<std::size_t>(slotRoom)
                   ? text.substr(0, static_cast<std::size_t>(slotRoom))
                   : text;
    }

    ValueText<Width>& slot(int k) { return slots_[static_cast<std::size_t>(k)]; }
    static int rowOf(int k) { return firstListRow + k; }

    const SlotListKind& kind_;
    std::array<ValueText<Width>, Count>& slots_;
    std::array<SlotLine, Count> lines_{};
    int listed_ = 0;
};

}  // namespace

void runMoodEditor() {
    SlotList(moodKind, editorState.moodSlots).run();
}
void runOriginEditor() {
    SlotList(originKind, editorState.originSlots).run();
}
void runShiftKeyEditor() {
    SlotList(shiftKeyKind, editorState.shiftKeySlots).run();
}
