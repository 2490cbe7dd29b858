#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

void copyToScreenRow(const StoredRow& row, int y) {
    std::memcpy(&screenCells[static_cast<std::size_t>(y - 1) * row.size()], row.data(), row.size());
    std::fill_n(&screenCells.fileText[static_cast<std::size_t>(y - 1) * screenColumns],
                screenColumns, false);
}

void clearHelpRow() {
    copyToScreenRow(blankRow, 25);
}
void clearSeparatorRow() {
    copyToScreenRow(blankRow, 24);
}

struct Prompt {
    int row;
    const char* text;
    int column;
    int width;
    bool secret;
};

constexpr std::array<Prompt, 6> prompts = {{
    {3, "Please Enter Your Name: ", 33, 30, false},
    {4, "Enter your Fidonet address: ", 33, 16, false},
    {5, "Enter Your Areafix Password:", 33, 12, true},
    {6, "Enter Your Packet Password:", 33, 12, true},
    {7, "Internet address:", 25, 40, false},
    {8, "Enter your packer type", 33, 3, false},
}};

void ask(Window& window, const Prompt& prompt, int help, std::span<char> buffer) {
    printAt(window, prompt.text, 3, prompt.row);
    copyToScreenRow(filledRow(helpTexts[static_cast<std::size_t>(help)], ' ', 15), 25);
    std::optional<MaskedInput> mask;
    if (prompt.secret) mask.emplace();
    editField(window, prompt.column, prompt.row, prompt.width, buffer, nullptr);
    clearHelpRow();
}

// The characters of an input before its newline, and exactly one newline:
// a prompt left with Escape becomes an empty value.
std::string valueLine(std::string_view input, std::size_t limit = std::string_view::npos) {
    return std::string(input.substr(0, std::min(input.find('\n'), limit))) + "\n";
}

}  // namespace

void runInstallWizard() {
    WindowPtr window = openWindow(2, 2, 78, 21, 15, 0, 3, "Varnoset 1.01 ", 13);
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

    const int firstBlock = findKeywordLine(userKeyword);

    currentUser.userNumber = 1;
    currentUser.name = valueLine(name.view());
    currentUser.address = valueLine(address.view());
    currentUser.routeTo = routeTo;
    currentUser.areaFixPwd = valueLine(areaFixPwd.view());
    currentUser.pktPwd = valueLine(pktPwd.view());
    currentUser.highbit = " \n";
    currentUser.comment = "Default\n";
    currentUser.arealist = "cv.lst\n";
    currentUser.packType = valueLine(packType.view(), 3);
    currentUser.replyAddr = valueLine(internetAddress.view());

    if (firstBlock < lineEnd()) {
        // The sample block and the two lines before it become comments (a line
        // longer than one entry counts once); near the top of the file only the
        // lines that exist.
        int first = firstBlock;
        int lines = 11;  // the block's "User" line and its ten field lines
        for (int back = 0; back < 2 && previousLine(first) >= 0; ++back, ++lines)
            first = previousLine(first);
        for (int i = first; lines > 0 && i < lineEnd(); --lines) {
            commentOutLine(i);
            i = nextLine(i);  // after the rewrite: a line the mark grew stays one
        }
        placeNewUser(first);
    } else {
        // No block to replace: nothing is commented out, the new one goes last.
        placeNewUser(lineEnd());
    }
}
