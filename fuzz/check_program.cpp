#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_flow.h"
#include "config/config_lines.h"
#include "editors/user_record.h"
#include "fuzz/check_support.h"
#include "fuzz/checks.h"
#include "terminal/key_decoder.h"
#include "tests/support/key_script.h"
#include "tests/support/script_run.h"
#include "ui/field_editor.h"
#include "ui/window.h"

namespace {

constexpr auto ext = extendedKeyOf;  // short, for the tables of keys

// n of the same key, for the weights below.
template <std::size_t n>
constexpr std::array<int, n> repeated(int key) {
    std::array<int, n> keys{};
    keys.fill(key);
    return keys;
}
// The main menu's function keys, F1 to F7 in order. An editor on a key past
// them is reached through the F8 further on, so no byte changes its meaning.
constexpr std::array<int, 7> menuKeys = [] {
    std::array<int, 7> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = ext(scan::f1 + static_cast<int>(i));
    return keys;
}();
template <std::size_t... n>
constexpr std::array<int, (n + ...)> joined(const std::array<int, n>&... parts) {
    std::array<int, (n + ...)> keys{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), keys.begin() + static_cast<std::ptrdiff_t>(at)),
      at += n),
     ...);
    return keys;
}

// The keys that steer the program, weighted towards those every screen acts
// on. Saved fuzz inputs name these by place: keep their order and number.
constexpr auto steeringKeys =
    joined(repeated<8>(keyEnter), repeated<8>(keyEscape), menuKeys, menuKeys,
           std::to_array<int>(
               {ext(scan::up), ext(scan::up), ext(scan::up), ext(scan::up), ext(scan::down),
                ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::down), ext(scan::left),
                ext(scan::left), ext(scan::right), ext(scan::right), ext(scan::right),
                ext(scan::pageUp), ext(scan::pageUp), ext(scan::pageDown), ext(scan::pageDown),
                ext(scan::del), ext(scan::del), ext(scan::del), keyBackspace, keyBackspace,
                keyBackspace, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', ' ', '%', '.', ':',
                '*', '-', '/', 'Z', ext(scan::f8), ext(otherScan::home), ext(otherScan::end),
                ext(otherScan::insert), 0, 9, 0x1A, 255, 177, 219, 128, 0xE9,
                // Clicks on menu lines, list rows and buttons,
                // the wheel, and pasted text.
                pointerCode(Pointer::click, 5, 13), pointerCode(Pointer::click, 5, 16),
                pointerCode(Pointer::click, 5, 19), pointerCode(Pointer::click, 30, 5),
                pointerCode(Pointer::click, 50, 12), pointerCode(Pointer::click, 20, 12),
                pointerCode(Pointer::wheelUp, 40, 12), pointerCode(Pointer::wheelDown, 40, 12),
                pastedKey | 'p'}));
constexpr std::size_t steeringCount = std::size(steeringKeys);
static_assert(steeringCount < 0x5F);
// This script byte types nothing: the next allocation the program makes fails.
constexpr unsigned char failAllocationByte = 0x5F;
constexpr int failAllocation = -1;

// Whatever screen the script ends on, this leaves it and saves where it can.
constexpr int closingKeys[] = {keyEscape, keyEscape, keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEnter,  keyEscape, keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEscape, '1',       keyEscape, keyEscape, keyEscape, keyEscape,
                               keyEscape, keyEscape, keyEnter};
constexpr std::size_t maxScriptKeys = 400;

// One byte a key: below 0x60 a steering key, 0x5F an allocation that fails,
// from 0x60 on the code page 437 character itself.
std::vector<int> programKeys(std::string_view script) {
    std::vector<int> keys;
    const std::size_t room = maxScriptKeys - std::size(closingKeys);
    for (const char c : script.substr(0, std::min(script.size(), room))) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == failAllocationByte)
            keys.push_back(failAllocation);
        else
            keys.push_back(byte < 0x60 ? steeringKeys[byte % steeringCount] : byte);
    }
    keys.insert(keys.end(), std::begin(closingKeys), std::end(closingKeys));
    return keys;
}

// The screen as text, rows joined by newlines, for finding what it shows.
std::string screenText(const ScreenImage& cells) {
    std::string text;
    for (std::size_t y = 0; y < static_cast<std::size_t>(screenRows); ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(screenColumns); ++x)
            text += static_cast<char>(cells[(y * screenColumns + x) * 2]);
        text += '\n';
    }
    return text;
}

// True when text stands on row y of the screen's text.
bool onRow(const std::string& screen, int y, std::string_view text) {
    const std::size_t from = static_cast<std::size_t>(y - 1) * (screenColumns + 1);
    return screen.substr(from, screenColumns).find(text) != std::string::npos;
}

// What the check knows of each editor, one entry an editor: its caption and
// the row and column it starts on, the fields it edits, and the rewrites it may report
// with the keyword the rewritten line must have. A list of keyword lines
// (kind slotList) needs nothing more; the other kinds have their own watch.
enum class EditorKind { slotList, user, echo, colour };
// A slot list's block: its first line a keyword line (for a pair the next one
// too), then of the count lines from there those holding mark, each shown
// with prefix taken off. forced is the value the editor forces into the
// block's first line, if any.
struct SlotFields {
    std::string_view keyword;
    bool pair = false;
    std::string_view mark, prefix;
    int count = 0;
    std::string_view forced;
};
struct RewriteRule {
    Rewrite why;
    std::string_view keyword;
    bool whileOpen = false;        // only a rewrite while the editor is open is its own
    bool deletedMayStand = false;  // a line holding "*DELETED*" is its own too
};
// The tour, typed when the input brings no script of its own, opens each
// editor with its key from the main menu and types visit there, leaving it
// for the menu again; again, if any, is a second visit right after.
struct KnownEditor {
    EditorKind kind;
    int top;     // the row of its caption, the frame's top row
    int column;  // where the caption starts on it
    std::string_view caption;
    SlotFields fields;
    std::array<std::optional<RewriteRule>, 2> rewrites;
    int key;  // its scan code in the main menu
    std::span<const int> visit, again = {};
};
constexpr int echoVisit[] = {ext(scan::down),
                             keyEnter,
                             'e',
                             keyEnter,
                             keyEscape,
                             keyEnter,
                             ext(scan::down),
                             ext(scan::del),
                             keyEnter,
                             ext(scan::pageDown),
                             keyEscape};
constexpr int moodVisit[] = {ext(scan::down),     keyEnter, 'M', keyEnter,
                             ext(scan::pageDown), keyEscape};
constexpr int originVisit[] = {ext(scan::pageDown), keyEnter, keyBackspace, keyEnter, keyEscape};
constexpr int shiftVisit[] = {ext(scan::down), keyEnter, 'S', keyEnter, keyEscape};
constexpr int userAdd[] = {keyEnter, ext(scan::down), keyEnter, 'n', keyEnter, keyEscape};
constexpr int userEdit[] = {'1', ext(scan::down), keyEnter, keyBackspace, keyEnter, keyEscape};
constexpr int colourVisit[] = {ext(scan::down), keyEnter, keyEscape};
// Opened once more: a block must be found again after its own rewrite
// emptied the rest of a long line.
constexpr int reopened[] = {keyEscape};

// In the order a field's Enter is matched to its editor.
constexpr KnownEditor knownEditors[] = {
    {EditorKind::echo,
     1,
     26,
     "Echo Description editor",
     {},
     {RewriteRule{Rewrite::echoDeleted, "Desc", false, true},
      RewriteRule{Rewrite::accepted, "Desc", true, true}},
     scan::f7,
     echoVisit},
    {EditorKind::slotList,
     1,
     27,
     "Moods -- Varnoset",
     {"Mood", true, "Mood ", "Mood ", 20, "I Love VNS 1.01"},
     {},
     scan::f1,
     moodVisit,
     reopened},
    {EditorKind::slotList,
     1,
     29,
     "Origins -- Varnoset",
     {"Origin", true, "Origin ", "Origin ", 20, ""},
     {},
     scan::f2,
     originVisit,
     reopened},
    {EditorKind::slotList,
     6,
     29,
     "Shift Keys -- Varnoset",
     {"ShiftF1", false, "ShiftF", "", 10, ""},
     {},
     scan::f3,
     shiftVisit},
    {EditorKind::user, 5, 29, "User Editor -- Varnoset", {}, {}, scan::f4, userAdd, userEdit},
    {EditorKind::colour,
     1,
     32,
     "VNS: Color Editor",
     {},
     {RewriteRule{Rewrite::schemeSwitch, "Colors"}, std::nullopt},
     scan::f6,
     colourVisit},
};
// Every editor's key is one the scripts can type.
static_assert(std::ranges::all_of(knownEditors, [](const KnownEditor& e) {
    return std::ranges::find(steeringKeys, ext(e.key)) != steeringKeys.end();
}));

// The tour: past the splash and the start, every editor in the order of
// their keys, the log file's deletion among them, and out through the menu.
std::vector<int> tourKeys() {
    struct Step {
        int key;
        std::span<const int> keys;
    };
    constexpr int logDeletion[] = {ext(scan::right), keyEnter};
    std::vector<Step> steps{{scan::f5, logDeletion}};
    for (const KnownEditor& e : knownEditors) {
        steps.push_back({e.key, e.visit});
        if (!e.again.empty()) steps.push_back({e.key, e.again});
    }
    std::ranges::stable_sort(steps, {}, &Step::key);
    std::vector<int> keys{'x', keyEnter};
    for (const Step& step : steps) {
        keys.push_back(ext(step.key));
        keys.insert(keys.end(), step.keys.begin(), step.keys.end());
    }
    keys.push_back(keyEscape);
    return keys;
}

const KnownEditor& editorOfKind(EditorKind kind) {
    return *std::find_if(std::begin(knownEditors), std::end(knownEditors),
                         [kind](const KnownEditor& e) { return e.kind == kind; });
}

// Which editor is open is told by its caption where its window draws it, so
// the file's text shown elsewhere on that row can never pass for it.
bool shows(const std::string& screen, const KnownEditor& e) {
    const std::size_t at = static_cast<std::size_t>(e.top - 1) * (screenColumns + 1) +
                           static_cast<std::size_t>(e.column - 1);
    return std::string_view(screen).substr(at, e.caption.size()) == e.caption;
}
const KnownEditor* openEditor(const std::string& screen) {
    for (const KnownEditor& e : knownEditors)
        if (shows(screen, e)) return &e;
    return nullptr;
}
bool editorOpen(const std::string& screen) {
    return openEditor(screen) != nullptr;
}

// Which user block the user editor has open, as the keys chose it: the
// block a digit picked in "Which one do you want to edit?", unless the
// Add User / Edit User question came after that choice (then a new user).
struct UserChoice {
    long step = 0;
    long question = -1;  // when "Do You Want To:" was last on the screen
    long chosen = -2;    // when a block was chosen
    int block = -1;
    int choosingFrom = 0;  // the blocks the chooser on the screen offers
};
UserChoice userChoice;

struct StepBudgetSpent {};

// Notes a key the program is about to read, with the screen it reads it on.
void watchKey(int key, const std::string& screen);

// Keys from the script, nothing shown or sounded; it notes whether the
// install wizard's first prompt was ever on the screen.
class FuzzBackend : public Backend {
  public:
    FuzzBackend(std::vector<int> keys, std::shared_ptr<bool> wizardSeen)
        : keys_(std::move(keys)), wizardSeen_(std::move(wizardSeen)) {}

    void present(const ScreenImage& cells, int, int, int) override {
        step();
        constexpr std::string_view prompt = "Please Enter Your Name";
        const std::size_t at = (3 * screenColumns + 3) * 2;
        bool same = true;
        for (std::size_t i = 0; i < prompt.size() && same; ++i)
            same = cells[at + i * 2] == static_cast<std::uint8_t>(prompt[i]);
        if (same) *wizardSeen_ = true;
        const std::string text = screenText(cells);
        screen_ = text;
        ++userChoice.step;
        userChoice.choosingFrom = 0;
        // The questions stand over the main menu, never over an editor's
        // window, whose rows may show the same words from the file.
        if (editorOpen(text)) return;
        if (onRow(text, 11, "Do You Want To:")) userChoice.question = userChoice.step;
        const std::size_t row7 = 6 * (screenColumns + 1);
        if (const std::size_t count = text.find("There are ", row7);
            count < row7 + screenColumns && onRow(text, 8, "Which one do you want to edit?"))
            userChoice.choosingFrom = std::atoi(text.c_str() + count + 10);
    }
    KeyInput nextKey() override {
        step();
        for (; next_ < keys_.size() && keys_[next_] == failAllocation; ++next_)
            failNextAllocations(1);
        const int key = next_ < keys_.size() ? keys_[next_] : -1;
        watchKey(key, screen_);
        if (next_ == keys_.size()) throw KeyScriptExhausted{};
        ++next_;
        if (key >= '1' && key < '1' + userChoice.choosingFrom) {
            userChoice.block = key - '1';
            userChoice.chosen = ++userChoice.step;
        }
        return keyInputOf(key);
    }
    void bell() override { step(); }
    void tone(int) override { step(); }
    void silence() override { step(); }
    void pause(int) override { step(); }
    void leave(const ScreenImage&, ExitView) override {}

  private:
    // Every wait is for a key or shows something: a run that does far more
    // of them than its script has keys is going round in circles.
    void step() {
        if (++steps_ > 200000) throw StepBudgetSpent{};
    }
    std::vector<int> keys_;
    std::size_t next_ = 0;
    long steps_ = 0;
    std::shared_ptr<bool> wizardSeen_;
    std::string screen_;
};

enum class RunEnd { returned, programEnd, keysRanOut };

bool passesBlockTest(std::string_view line) {
    return keywordFirst(line, "User");
}

// The check's own reading of a table as lines, written apart from the
// store's so that a fault there is not mirrored here: a line is a non-empty
// entry and the entries that continue it (each after one that holds text but
// no newline); an entry emptied by a rewrite belongs to no line. Lines are
// compared by their place among the lines: a rewrite may grow or shrink a
// line's entries, but never adds or removes a line.
struct TableLines {
    explicit TableLines(std::vector<std::string> entries) : entries_(std::move(entries)) {
        for (int i = lineAtOrAfter(0); i < size(); i = nextLine(i)) starts_.push_back(i);
    }

    int size() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int i) const { return entries_[static_cast<std::size_t>(i)]; }
    bool continues(int i) const {
        return i > 0 && i < size() && !(*this)[i - 1].empty() && !(*this)[i - 1].ends_with('\n');
    }
    bool startsLine(int i) const { return !(*this)[i].empty() && !continues(i); }
    // The entry after the last one of the line that starts at i.
    int lineEnd(int i) const {
        int end = i + 1;
        while (continues(end)) ++end;
        return end;
    }
    // The first entry of the next line at or after entry i; size() when none.
    int lineAtOrAfter(int i) const {
        while (i < size() && !startsLine(i)) ++i;
        return i;
    }
    int nextLine(int i) const { return lineAtOrAfter(lineEnd(i)); }
    bool holds(int i, std::string_view word) const {
        return (*this)[i].find(word) != std::string::npos;
    }
    // The whole line holds word, across its entries too.
    bool lineHolds(int i, std::string_view word) const {
        std::string joined;
        for (int j = i; j < lineEnd(i); ++j) joined += (*this)[j];
        return joined.find(word) != std::string::npos;
    }
    // The line at place n is a keyword line.
    bool keyword(int n, std::string_view keyword) const {
        return n < lines() && keywordFirst(text(n), keyword);
    }
    // The lines by their place: lines() of them, line(n) the first entry of
    // the n-th, text(n) all of its entries joined.
    int lines() const { return static_cast<int>(starts_.size()); }
    int line(int n) const { return n < lines() ? starts_[static_cast<std::size_t>(n)] : size(); }
    std::string text(int n) const {
        std::string joined;
        for (int j = line(n); j < lineEnd(line(n)); ++j) joined += (*this)[j];
        return joined;
    }
    // The place of the line that starts at entry i; -1 when none does.
    int placeOf(int i) const {
        const auto at = std::find(starts_.begin(), starts_.end(), i);
        return at == starts_.end() ? -1 : static_cast<int>(at - starts_.begin());
    }

  private:
    std::vector<std::string> entries_;
    std::vector<int> starts_;
};

// The entries of the live table that hold file text.
std::vector<std::string> liveEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i + 1 < configLines.lineCount; ++i)
        entries.emplace_back(configLines.lines[static_cast<std::size_t>(i)].view());
    return entries;
}

// The place of a slot block's first line: a keyword line, and for a pair
// the next line one too, or one with '%' in front of its keyword.
int slotBlockStart(const TableLines& t, std::string_view keyword, bool pair) {
    for (int n = 0; n < t.lines(); ++n) {
        if (!t.keyword(n, keyword)) continue;
        if (!pair) return n;
        const std::string next = n + 1 < t.lines() ? t.text(n + 1) : std::string();
        if (keywordFirst(next, keyword) ||
            (next.starts_with('%') && keywordFirst(std::string_view(next).substr(1), keyword)))
            return n;
    }
    return -1;
}

// The place of the line a slot list must force: the block's own first.
int forcedLine(const TableLines& t, const SlotFields& f) {
    return slotBlockStart(t, f.keyword, f.pair);
}
// The slot list that forces a first value; the check knows of one.
const SlotFields& forcingSlots() {
    return std::find_if(std::begin(knownEditors), std::end(knownEditors),
                        [](const KnownEditor& e) { return !e.fields.forced.empty(); })
        ->fields;
}

// A new block at the end of the file: after every line, whatever its length.
constexpr int atTheEnd = -2;

// The places of a user block's field lines: by position after its first
// line, up to ten, never past the next block's first line nor the empty
// line right before it.
std::vector<int> fieldPlaces(const TableLines& t, int block) {
    std::vector<int> fields;
    for (int n = block + 1; n < t.lines() && fields.size() < 10; ++n) {
        if (passesBlockTest(t.text(n))) break;
        if (t.text(n) == "\n" && n + 1 < t.lines() && passesBlockTest(t.text(n + 1))) break;
        fields.push_back(n);
    }
    return fields;
}

// The place after a block's own lines: its last field and the empty line
// after it, if there is one.
int blockEndPlace(const TableLines& t, int block) {
    const std::vector<int> fields = fieldPlaces(t, block);
    int after = (fields.empty() ? block : fields.back()) + 1;
    if (after < t.lines() && t.text(after) == "\n") ++after;
    return after;
}

// Where Add User's block must go, by place: after the last block's own
// lines; at the end without a block.
int addedBlockPlace(const TableLines& t) {
    int last = -1;
    for (int n = 0; n < t.lines(); ++n)
        if (passesBlockTest(t.text(n))) last = n;
    if (last < 0) return atTheEnd;
    const int after = blockEndPlace(t, last);
    return after >= t.lines() ? atTheEnd : after;
}

// The places of the wizard's range of lines (first, one past the last) and
// where its block goes.
struct WizardRange {
    int first = 0, end = 0, place = atTheEnd;
};
WizardRange wizardRange(const TableLines& t) {
    int block = 0;
    while (block < t.lines() && !passesBlockTest(t.text(block))) ++block;
    if (block >= t.lines()) return {};
    const int first = std::max(block - 2, 0);
    return {first, block + 1 + static_cast<int>(fieldPlaces(t, block).size()), first};
}

// The places of the lines a slot-list editor lists, row 3 on: the block's
// first line (and second, for a pair), then of the count lines from the
// block's start those that hold mark.
std::vector<int> slotLines(const TableLines& t, const SlotFields& f) {
    std::vector<int> listed;
    const int n = slotBlockStart(t, f.keyword, f.pair);
    if (n < 0) return listed;
    for (int m = n; m < n + f.count && m < t.lines(); ++m)
        if (m < n + (f.pair ? 2 : 1) || t.holds(t.line(m), f.mark)) listed.push_back(m);
    return listed;
}

// What the run's editors said they rewrote, what the user accepted with
// Enter, and what the check found wrong about it at that moment. Lines are
// known by an id that stays when field lines are added in front of them: a
// loaded line's id is its place in the loaded table, an added one's counts
// on from there.
struct RunWatch {
    std::vector<int> ids;  // by live place, from when the loaded table is first seen
    int nextId = 0;
    // Field lines being added in front of a place, the live lines before.
    std::optional<std::pair<int, int>> adding;
    std::set<int> rewritten;              // by id: a scheme switch or an echo edit
    std::map<int, std::string> expected;  // by id: the line an accepted value makes
    // Accepted values of fields a block lacks, by the block's id and field.
    std::map<std::pair<int, int>, std::string> missing;
    std::map<int, std::string> added;  // by line of Add User's block
    int blockId = -1;                  // the line Add User's block must stand in front of
    bool blockStored = false;
    // The last value typed and accepted in the echo editor, while no later
    // rewrite may have taken it away: the editor writes every field in full.
    std::optional<std::string> echoTyped;
    int echoId = -1;  // the line the echo editor wrote it in
    // The values the echo editor's fields were closed on with Enter since its
    // last rewrite, each with the text it showed; and the rewrite they made,
    // checked once it is done.
    std::vector<std::pair<std::string, std::string>> echoChanges;
    struct EchoRewrite {
        int id;
        std::string was;
        std::vector<std::pair<std::string, std::string>> changes;
    };
    std::optional<EchoRewrite> echoRewrite;
    bool switchExpected = false;  // Enter was read in the colour editor
    std::string wrong;
};
RunWatch* watch = nullptr;

void noteWrong(std::string what) {
    if (watch->wrong.empty()) watch->wrong = std::move(what);
}

// Brings the ids up to the live table: the first time it is seen, and after
// field lines were added (how many is known once they are in).
void settle(const TableLines& live) {
    if (watch->nextId == 0 && live.lines() > 0) {
        for (int n = 0; n < live.lines(); ++n) watch->ids.push_back(n);
        watch->nextId = live.lines();
    }
    if (!watch->adding) return;
    const auto [place, before] = *watch->adding;
    watch->adding.reset();
    const int count = live.lines() - before;
    for (int k = 0; k < count; ++k)
        watch->ids.insert(watch->ids.begin() + place + k, watch->nextId++);
    for (auto it = watch->missing.begin(); it != watch->missing.end();) {
        const auto block = std::find(watch->ids.begin(), watch->ids.end(), it->first.first);
        const auto n = static_cast<std::size_t>(block - watch->ids.begin() + it->first.second);
        if (block == watch->ids.end() || n >= watch->ids.size() ||
            n >= static_cast<std::size_t>(place + count)) {
            ++it;
            continue;
        }
        watch->expected[watch->ids[n]] = it->second;
        it = watch->missing.erase(it);
    }
}

int idAt(int place) {
    return place >= 0 && place < static_cast<int>(watch->ids.size())
               ? watch->ids[static_cast<std::size_t>(place)]
               : -1;
}

// The live place of the line with this id; -1 when it has none.
int placeOfId(const std::vector<int>& ids, int id) {
    const auto at = std::find(ids.begin(), ids.end(), id);
    return at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
}

// The words of a text: its runs of characters between blanks and line ends.
std::multiset<std::string> wordsOf(std::string_view text) {
    std::multiset<std::string> words;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t\n", at);
        if (at == std::string_view::npos) return words;
        const std::size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
        words.emplace(text.substr(at, end - at));
        at = end;
    }
}

// A "Desc" line rewritten after values were accepted in it holds the words
// it held, the words of each value shown in a field taken away and those of
// the value typed there put in: no word the user did not change is lost or
// cut, however long it is or whatever bytes it holds.
std::string checkEchoRewrite(const RunWatch::EchoRewrite& r, const std::string& now) {
    if (!keywordFirst(r.was, "Desc")) return "";
    std::multiset<std::string> expected = wordsOf(r.was);
    for (const auto& [shownText, typed] : r.changes) {
        for (const std::string& word : wordsOf(shownText)) {
            const auto at = expected.find(word);
            if (at == expected.end())
                return "the echo editor showed " + shown(shownText) + ", which the line " +
                       shown(r.was) + " does not hold";
            expected.erase(at);
        }
        for (const std::string& word : wordsOf(typed)) expected.insert(word);
    }
    if (!keywordFirst(now, "Desc") || wordsOf(now) != expected)
        return "the Desc line " + shown(r.was) + " was rewritten as " + shown(now) +
               ": a value not accepted lost text";
    return "";
}

void checkPendingEchoRewrite() {
    if (!watch || !watch->echoRewrite) return;
    const RunWatch::EchoRewrite r = *watch->echoRewrite;
    watch->echoRewrite.reset();
    const int place = placeOfId(watch->ids, r.id);
    const TableLines live(liveEntries());
    if (place < 0 || place >= live.lines()) return;
    if (auto wrong = checkEchoRewrite(r, live.text(place)); !wrong.empty())
        noteWrong(std::move(wrong));
}

// The value a field opened with is the whole value of its line, as the
// check reads it: a slot's line with its prefix off, a user field's line
// after its keyword and blanks. None of it may be cut, however long.
void checkShownValue(const TableLines& live, int place, std::string_view prefix,
                     std::size_t keywordLength, std::string_view shownText) {
    const auto at = watch->expected.find(idAt(place));
    if (at == watch->expected.end() && place >= live.lines()) return;
    std::string line = at != watch->expected.end() ? at->second : live.text(place);
    if (line.ends_with('\n')) line.pop_back();
    bool whole = true;
    if (keywordLength == 0) {
        if (!line.starts_with(prefix)) return;
        whole = line.substr(prefix.size()) == shownText;
    } else {
        if (shownText.empty()) return;
        std::string head = line.substr(0, line.size() - std::min(line.size(), shownText.size()));
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
        whole = std::string_view(line).ends_with(shownText) && head.size() <= keywordLength + 1;
    }
    if (!whole)
        noteWrong("a field showed " + shown(shownText) + " for line " + std::to_string(place) +
                  " " + shown(line));
}

// An Enter that closed a field on a text other than the one it showed: the
// line of that row, by the check's own reading of the table, must end up
// holding it in the editor's form.
void watchEnter(int row, std::string_view shown, std::string_view typed) {
    if (!watch) return;
    const TableLines live(liveEntries());
    settle(live);
    const KnownEditor* open = openEditor(screenText(screenCells));
    if (!open) return;
    if (open->kind == EditorKind::echo) {
        if (typed == shown) return;
        std::string value(typed.substr(0, 20));  // every field is written to 20 or more
        std::erase(value, '\n');
        // The blanks around a description are not kept.
        value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
        value.erase(value.find_last_not_of(" \t") + 1);
        watch->echoTyped = value;
        watch->echoId = -1;
        watch->echoChanges.emplace_back(shown, typed);
        return;
    }
    const std::string value = std::string(typed) + "\n";
    if (open->kind == EditorKind::slotList) {
        const SlotFields& f = open->fields;
        const std::vector<int> listed = slotLines(live, f);
        const auto k = static_cast<std::size_t>(row - 3);
        if (k >= listed.size()) return;
        // A forced first value is the editor's own text, not the line's.
        if (f.forced.empty() || shown != f.forced || listed[k] != forcedLine(live, f))
            checkShownValue(live, listed[k], f.prefix, 0, shown);
        if (typed != shown) watch->expected[idAt(listed[k])] = std::string(f.prefix) + value;
        return;
    }
    if (open->kind != EditorKind::user || row < 4 || row > 13) return;
    const std::string_view keyword = userFields[static_cast<std::size_t>(row - 4)].label;
    const std::string line = keywordLine(keyword, value);
    if (userChoice.question > userChoice.chosen) {
        if (typed != shown) watch->added[row - 3] = line;
        return;
    }
    for (int n = 0, found = 0; n < live.lines(); ++n)
        if (passesBlockTest(live.text(n)) && found++ == userChoice.block) {
            // Fields are read by position; one the block lacks is added
            // after its last line, in field order.
            const int k = row - 3;
            const bool present = k <= static_cast<int>(fieldPlaces(live, n).size());
            // One the block lacks opens empty, or on the value accepted for
            // it earlier in this visit, which is added on leaving.
            const auto pending = watch->missing.find({idAt(n), k});
            if (present)
                checkShownValue(live, n + k, "", keyword.size(), shown);
            else if (!shown.empty() && (pending == watch->missing.end() ||
                                        pending->second != keywordLine(keyword, shown)))
                noteWrong("a field the block lacks showed " + ::shown(shown));
            if (typed == shown) return;
            if (present)
                watch->expected[idAt(n + k)] = line;
            else
                watch->missing[{idAt(n), k}] = line;
            return;
        }
}

void watchRewrite(Rewrite why, int entry) {
    if (!watch) return;
    const TableLines live(liveEntries());
    settle(live);
    if (why == Rewrite::newUser) {
        const int place = addedBlockPlace(live);
        watch->blockId = place == atTheEnd ? atTheEnd : idAt(place);
        watch->blockStored = true;
        return;
    }
    if (why == Rewrite::fieldAdded) {
        // Missing field lines go after the block's last line: at the end of
        // the file, or in front of the next block (or its empty line).
        const int place = entry == live.size() ? live.lines() : live.placeOf(entry);
        const bool atNextBlock =
            place >= 0 && place < live.lines() &&
            (passesBlockTest(live.text(place)) ||
             (live.text(place) == "\n" && passesBlockTest(live.text(place + 1))));
        if (place != live.lines() && !atNextBlock)
            noteWrong("field lines were added at entry " + std::to_string(entry) + " " +
                      (place >= 0 ? shown(live.text(place)) : "") +
                      ", not after the block's own lines");
        if (place >= 0) watch->adding = {place, live.lines()};
        return;
    }
    const int place = entry >= 0 && entry < live.size() ? live.placeOf(entry) : -1;
    if (place < 0) {
        noteWrong("an editor rewrote entry " + std::to_string(entry) + ", no line start");
        return;
    }
    const int id = idAt(place);
    const std::string screen = screenText(screenCells);
    // Each editor rewrites only lines of its own keyword. Which one is open
    // is asked of the table: file text a list shows may spell a caption that
    // stands on a lower row.
    const KnownEditor* open = openEditor(screen);
    for (const KnownEditor& e : knownEditors)
        for (const auto& rule : e.rewrites)
            if (rule && rule->why == why && (!rule->whileOpen || open == &e) &&
                !live.keyword(place, rule->keyword) &&
                !(rule->deletedMayStand && live.lineHolds(entry, "*DELETED*")))
                noteWrong("\"" + std::string(e.caption) + "\" rewrote line " +
                          std::to_string(place) + " " + shown(live.text(place)) + ", no " +
                          std::string(rule->keyword) + " line");
    const bool echoLine =
        why == Rewrite::echoDeleted ||
        (why == Rewrite::accepted && shows(screen, editorOfKind(EditorKind::echo)));
    if (echoLine && why == Rewrite::accepted) {
        watch->echoId = id;
        watch->echoRewrite = RunWatch::EchoRewrite{id, live.text(place), watch->echoChanges};
    } else if (id == watch->echoId || why == Rewrite::echoDeleted) {
        watch->echoTyped.reset();
    }
    if (echoLine) watch->echoChanges.clear();
    if (why == Rewrite::forcedFirst) {
        const SlotFields& f = forcingSlots();
        const int forced = forcedLine(live, f);
        if (place != forced)
            noteWrong("the first value was forced on line " + std::to_string(place) + " " +
                      shown(live[entry]) + ", the block's first line is line " +
                      std::to_string(forced));
        watch->expected[id] = std::string(f.prefix) + std::string(f.forced) + "\n";
        return;
    }
    // What the user accepted is known from the Enters alone; scheme
    // switches and the echo editor's lines may change where reported (its
    // last typed value is checked for at the end).
    if (why == Rewrite::schemeSwitch) watch->switchExpected = false;
    if (why != Rewrite::schemeSwitch && !echoLine) return;
    // A value accepted earlier on this line is rewritten again.
    watch->expected.erase(id);
    watch->rewritten.insert(id);
}

// Enter in the colour editor switches the scheme on the bar whenever a
// scheme is listed and the table has room for the line the mark makes: the
// switch must be reported before the next key is read.
// The editors found open where the check looks for them, by their place in
// knownEditors: a caption or column that is wrong is never found.
std::array<bool, std::size(knownEditors)> editorsSeen{};

void watchKey(int key, const std::string& screen) {
    for (std::size_t i = 0; i < std::size(knownEditors); ++i)
        editorsSeen[i] = editorsSeen[i] || shows(screen, knownEditors[i]);
    if (!watch) return;
    const TableLines live(liveEntries());
    settle(live);
    checkPendingEchoRewrite();
    if (watch->switchExpected) noteWrong("Enter in the colour editor switched no scheme");
    watch->switchExpected = false;
    if (key != keyEnter || !shows(screen, editorOfKind(EditorKind::colour))) return;
    for (int n = 0; n < live.lines(); ++n)
        if (live.keyword(n, editorOfKind(EditorKind::colour).rewrites[0]->keyword)) {
            // A pending new user keeps its block's room in the table.
            const int pending = newUserPending == 1 ? newUserBlockLines : 0;
            watch->switchExpected = live.size() + pending < maxLinePieces;
            return;
        }
}

class WatchScope {
  public:
    explicit WatchScope(RunWatch& w) {
        watch = &w;
        userChoice = UserChoice{};
        rewriteWatcher = watchRewrite;
        fieldEnterWatcher = watchEnter;
    }
    ~WatchScope() {
        watch = nullptr;
        rewriteWatcher = nullptr;
        fieldEnterWatcher = nullptr;
    }
    WatchScope(const WatchScope&) = delete;
    WatchScope& operator=(const WatchScope&) = delete;
};

// Every value the user accepted with Enter is in its field's line, in the
// editor's form (and so is the forced first mood); a last line without line
// end keeps it so. Every other line of the loaded table is in the final
// table as it was, wherever its keyword stands, unless it was switched as a
// scheme, edited in the echo editor or is in the wizard's range, where it
// is "% " and the whole line. A rewritten line keeps the newline it ended
// with; the last line may gain one for the lines that now follow it. Added
// lines are field lines: accepted values or bare labels.
std::string compareTables(const TableLines& loaded, const TableLines& final, const RunWatch& run,
                          const WizardRange& wizard, bool userPending) {
    if (!run.missing.empty())
        return "the accepted " + shown(run.missing.begin()->second) +
               " for a field the block lacks was not added";
    const std::vector<int>& ids = run.ids;
    if (final.lines() != static_cast<int>(ids.size()))
        return "the file has " + std::to_string(final.lines()) + " lines, the check counted " +
               std::to_string(ids.size());
    std::map<int, int> placeOf;
    for (int p = 0; p < final.lines(); ++p) placeOf[ids[static_cast<std::size_t>(p)]] = p;
    for (const auto& [id, line] : run.expected) {
        const auto at = placeOf.find(id);
        const int n = at == placeOf.end() ? -1 : at->second;
        const std::string now = n >= 0 ? final.text(n) : std::string();
        const bool lastWithout = n + 1 == final.lines() && !now.ends_with('\n') &&
                                 line.ends_with('\n') && now + "\n" == line;
        if (n < 0 || (now != line && !lastWithout))
            return "the accepted " + shown(line) + " is not in line " + std::to_string(n) +
                   (n >= 0 ? ", which holds " + shown(now) : "");
    }
    if (run.echoTyped) {
        bool found = false;
        for (int n = 0; n < final.lines() && !found; ++n)
            found = final.text(n).starts_with("Desc ") &&
                    final.text(n).find(*run.echoTyped) != std::string::npos;
        if (!found)
            return "the accepted echo value " + shown(*run.echoTyped) + " is in no Desc line";
    }
    const bool linesAdded = final.lines() > loaded.lines();
    for (int p = 0; p < final.lines(); ++p) {
        const int id = ids[static_cast<std::size_t>(p)];
        if (id < loaded.lines() || run.expected.count(id)) continue;
        const std::string now = final.text(p);
        bool label = false;
        for (const UserField& f : userFields) label = label || now == keywordLine(f.label, "");
        if (!label) return "line " + std::to_string(p) + " " + shown(now) + " was added";
    }
    for (int n = 0; n < loaded.lines(); ++n) {
        const auto at = placeOf.find(n);
        if (at == placeOf.end()) return "line " + std::to_string(n) + " was lost";
        const std::string was = loaded.text(n), now = final.text(at->second);
        const std::string where = "line " + std::to_string(n) + " " + shown(was);
        const bool followed =
            n + 1 == loaded.lines() && !was.ends_with('\n') && (userPending || linesAdded);
        if (n >= wizard.first && n < wizard.end) {
            if (now != "% " + was && !(followed && now == "% " + was + "\n"))
                return where + " was commented out as " + shown(now);
            continue;
        }
        if (run.expected.count(n)) continue;
        if (run.rewritten.count(n)) {
            if (was.ends_with('\n') && !now.ends_with('\n'))
                return where + " lost its newline in a rewrite";
            continue;
        }
        if (now != was && !(followed && now == was + "\n"))
            return where + " was changed to " + shown(now) + " though no one asked";
    }
    return "";
}

// The save holds the final table: with a user pending every entry, the new
// twelve-line block standing in front of entry place; otherwise every line
// but those that hold "*DELETED" anywhere, which go whole.
std::string compareSave(const TableLines& final, const std::string& saved, bool userPending,
                        int place, const std::map<int, std::string>& added) {
    std::string expected;
    if (!userPending) {
        for (int i = 0; i < final.size(); i = final.lineEnd(i)) {
            if (final[i].empty()) continue;
            if (final.lineHolds(i, "*DELETED")) continue;
            for (int j = i; j < final.lineEnd(i); ++j) expected += final[j];
        }
        if (saved != expected) return "saved " + shown(saved) + ", expected " + shown(expected);
        return "";
    }
    std::string before, after;
    for (int i = 0; i < final.size(); ++i) (i < place ? before : after) += final[i];
    if (!before.empty() && !before.ends_with('\n')) before += '\n';
    if (!saved.starts_with(before) || !saved.ends_with(after) ||
        saved.size() < before.size() + after.size())
        return "the new block is not in front of entry " + std::to_string(place) + ": saved " +
               shown(saved);
    const std::string block =
        saved.substr(before.size(), saved.size() - before.size() - after.size());
    if (!block.starts_with("User        ") || std::count(block.begin(), block.end(), '\n') != 12 ||
        !block.ends_with("\n\n"))
        return "the new block in front of entry " + std::to_string(place) + " is " + shown(block);
    // The values accepted for the new user, each in its field's line.
    std::vector<std::string> blockLines;
    for (std::size_t at = 0; at < block.size();) {
        const std::size_t end = block.find('\n', at) + 1;
        blockLines.push_back(block.substr(at, end - at));
        at = end;
    }
    for (const auto& [k, line] : added)
        if (blockLines[static_cast<std::size_t>(k)] != line)
            return "the new block's line " + shown(blockLines[static_cast<std::size_t>(k)]) +
                   " is not the accepted " + shown(line);
    return "";
}

}  // namespace

std::vector<std::string> knownEditorsUnseen(FuzzInput config) {
    editorsSeen = {};
    std::vector<std::string> unseen;
    if (auto wrong = checkProgram(config); !wrong.empty()) unseen.push_back("the tour: " + wrong);
    for (std::size_t i = 0; i < std::size(knownEditors); ++i)
        if (!editorsSeen[i]) unseen.emplace_back(knownEditors[i].caption);
    return unseen;
}

std::string checkProgram(FuzzInput data) {
    const std::string input = bytesOf(data);
    const std::size_t mark = input.find(programKeysMark);
    const std::string config = input.substr(0, mark);
    const std::vector<int> keys =
        mark == std::string::npos
            ? tourKeys()
            : programKeys(std::string_view(input).substr(mark + programKeysMark.size()));

    removeScratchFiles();
    writeBytes(configName, config);
    writeBytes(logName, "log line\r\n");
    const auto wizardShown = std::make_shared<bool>(false);
    resetProgramState(std::make_unique<FuzzBackend>(keys, wizardShown));
    RunWatch run;
    try {
        const WatchScope watching(run);
        runScripted();
    } catch (const StepBudgetSpent&) {
        return "the run took more steps than its script can explain";
    } catch (const std::exception& e) {
        return std::string("the run threw ") + e.what();
    }
    if (!run.wrong.empty()) return run.wrong;

    const bool wizardSeen = *wizardShown;
    const bool userPending = newUserPending == 1;
    const TableLines final(liveEntries());
    {
        const WatchScope settling(run);
        settle(final);
    }
    if (run.echoRewrite)
        if (const int n = placeOfId(run.ids, run.echoRewrite->id); n >= 0 && n < final.lines())
            if (auto wrong = checkEchoRewrite(*run.echoRewrite, final.text(n)); !wrong.empty())
                return wrong;
    // Keys for the load below; no backend of this run outlives it.
    resetProgramState(std::make_unique<HeadlessBackend>(std::vector<int>(8, 'x')));

    if (exists(newName)) return "new.cfg was left behind";
    const auto saved = readBytes(configName);
    if (!saved) return "cv.cfg is gone";
    if (!exists(backupName)) {
        if (*saved != config) return "cv.cfg changed without a backup";
        return "";
    }
    if (readBytes(backupName) != config) return "backup.cfg is not the file the run began with";
    if (loadAndCatch() != LoadOutcome::loaded) return "the saved cv.cfg does not load again";
    const TableLines loaded(piecesOf(textModeRead(config)));
    const WizardRange wizard = wizardSeen ? wizardRange(loaded) : WizardRange{};
    const std::string road = wizardSeen ? "install: " : "editing: ";
    if (auto wrong = compareTables(loaded, final, run, wizard, userPending); !wrong.empty())
        return road + wrong;
    int place = wizard.place;
    if (!wizardSeen) {
        if (userPending && !run.blockStored) return road + "a user is pending, but none was stored";
        const int at = placeOfId(run.ids, run.blockId);
        place = run.blockId == atTheEnd || at < 0 ? atTheEnd : at;
    }
    const int placeEntry = place < 0 ? final.size() : final.line(place);
    if (auto wrong = compareSave(final, textModeRead(*saved), userPending, placeEntry,
                                 wizardSeen ? std::map<int, std::string>{} : run.added);
        !wrong.empty())
        return road + wrong;
    return "";
}
