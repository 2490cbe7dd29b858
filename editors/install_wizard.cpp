#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_lines.h"
#include "console/console.h"
#include "editors/editors.h"
#include "editors/user_record.h"
#include "ui/field_editor.h"
#include "ui/window.h"

namespace {

using StoredRow = std::array<std::uint8_t, screenColumns * 2>;

StoredRow filledRow(std::string_view text, char fill, std::uint8_t attribute) {
    StoredRow row{};
    for (std::size_t x = 0; x < screenColumns; ++x) {
        row[x * 2] = static_cast<std::uint8_t>(x < text.size() ? text[x] : fill);
        row[x * 2 + 1] = attribute;
    }
    return row;
}

const StoredRow separatorRow = filledRow("", '_', 3);
const StoredRow blankRow = filledRow("", ' ', 15);

constexpr std::array<std::string_view, 6> helpTexts = {
    // The two dots are kept as users know the help row.
    "Please type in your name here and press Enter..",
    "Your boss (sysop) will tell you your fidonet address, e.g 2:280/1208.99",
    "Your Areafix Password will also be supplied by your boss",
    "You may or may not have a Packet password, if you have, type it here",
    "Leave blank if you have none",
    "Packtype, your compression program, ZIP, RAR etc.",
};

// A whole screen row of the program's drawing, put back as a stored one.
void copyToScreenRow(const StoredRow& row, int y) {
    static constexpr std::array<bool, screenColumns> drawing{};
    restoreScreenRect(1, y, screenColumns, y, row, drawing);
}

void clearHelpRow() {
    copyToScreenRow(blankRow, 25);
}
void clearSeparatorRow() {
    copyToScreenRow(blankRow, 24);
}

// Field places in userFields the wizard fills.
constexpr std::size_t nameField = 0, addressField = 1, routeToField = 2, areaFixField = 3,
                      packetField = 4, highbitField = 5, packTypeField = 8, replyField = 9;

// A question and the user field its answer goes to; the answer is cut to
// limit characters.
struct Prompt {
    int row;
    const char* text;
    int column;
    int width;
    std::size_t field;
    std::size_t limit = std::string_view::npos;
};

constexpr std::array<Prompt, 6> prompts = {{
    {3, "Please Enter Your Name: ", 33, 30, nameField},
    {4, "Enter your Fidonet address: ", 33, 16, addressField},
    {5, "Enter Your Areafix Password:", 33, 12, areaFixField},
    {6, "Enter Your Packet Password:", 33, 12, packetField},
    {7, "Internet address:", 25, 40, replyField},
    {8, "Enter your packer type", 33, 3, packTypeField, 3},
}};

void ask(Window& window, const Prompt& prompt, int help, std::span<char> buffer) {
    printAt(window, prompt.text, 3, prompt.row);
    copyToScreenRow(filledRow(helpTexts[static_cast<std::size_t>(help)], ' ', 15), 25);
    std::optional<MaskedInput> mask;
    if (userFields[prompt.field].secret) mask.emplace();
    editField(window, prompt.column, prompt.row, prompt.width, buffer, nullptr);
    clearHelpRow();
}

// The characters of an input before its newline, and exactly one newline:
// a prompt left with Escape becomes an empty value.
std::string valueLine(std::string_view input, std::size_t limit = std::string_view::npos) {
    return std::string(input.substr(0, std::min(input.find('\n'), limit))) + "\n";
}

}  // namespace

namespace {

// The sample block's first line, and the lines the wizard comments out: the
// two before it (near the top of the file only those there are) and the
// block's own lines up to its last field, never one of the next block.
struct SampleBlock {
    int blockLine = -1;
    std::vector<int> commented;
};

SampleBlock findSampleBlock() {
    SampleBlock sample;
    const int block = findKeywordLine(userKeyword);
    if (block >= lineEnd()) return sample;
    sample.blockLine = block;
    int first = block;
    for (int back = 0; back < 2 && previousLine(first) >= 0; ++back) first = previousLine(first);
    for (int i = first; i < block; i = nextLine(i)) sample.commented.push_back(i);
    sample.commented.push_back(block);
    for (const int field : userFieldLines(block)) sample.commented.push_back(field);
    return sample;
}

// True when the new block and every "% " the comment-out adds fit the table.
bool sampleFits(const SampleBlock& sample) {
    int grows = 0;
    for (const int line : sample.commented)
        grows += entriesFor(lineLength(line) + 2) - entriesFor(lineLength(line));
    const int at = sample.commented.empty() ? lineEnd() : sample.commented.front();
    return hasRoomForLinesAt(at, newUserBlockLines + grows);
}

}  // namespace

void runInstallWizard() {
    // A file the next start would refuse is never saved: the run ends first.
    const SampleBlock sample = findSampleBlock();
    if (!sampleFits(sample)) fatalAlert("cv.cfg is full: the new user block cannot be added");
    WindowPtr window = openWindow(2, 2, 78, 21, 15, 0, 3, programCaption, 13);
    // Nothing has changed yet: end without touching the file.
    if (!window) fatalAlert("Memory allocation error");
    drawFrame(*window);
    copyToScreenRow(separatorRow, 24);

    FixedText<32> name;
    FixedText<18> address;
    FixedText<14> areaFixPwd;
    FixedText<14> pktPwd;
    FixedText<42> internetAddress;
    FixedText<5> packType;
    ask(*window, prompts[0], 0, name.buffer());
    ask(*window, prompts[1], 1, address.buffer());
    ask(*window, prompts[2], 2, areaFixPwd.buffer());
    ask(*window, prompts[3], 3, pktPwd.buffer());
    ask(*window, prompts[4], 4, internetAddress.buffer());
    ask(*window, prompts[5], 5, packType.buffer());
    clearSeparatorRow();

    // The node a point belongs to: its address up to the point number.
    const std::string_view point = address.view();
    const std::string routeTo = std::string(point.substr(0, point.find_first_of(".\n"))) + "\n";

    currentUser.userNumber = 1;
    setUserDefaults(currentUser);
    const std::array<std::string_view, prompts.size()> answers = {
        name.view(),   address.view(),         areaFixPwd.view(),
        pktPwd.view(), internetAddress.view(), packType.view()};
    for (std::size_t i = 0; i < prompts.size(); ++i)
        userFields[prompts[i].field].set(currentUser, valueLine(answers[i], prompts[i].limit));
    userFields[routeToField].set(currentUser, routeTo);
    // The wizard's Highbit is one blank, not the editor's empty value.
    userFields[highbitField].set(currentUser, " \n");

    if (sample.blockLine >= 0) {
        // From the last line on: a line the mark grows moves only those after it.
        for (auto line = sample.commented.rbegin(); line != sample.commented.rend(); ++line)
            commentOutLine(*line);
        placeNewUser(sample.commented.front());
    } else {
        // No block to replace: nothing is commented out, the new one goes last.
        placeNewUser(lineEnd());
    }
}
