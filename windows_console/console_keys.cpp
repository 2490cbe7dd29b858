#include "windows_console/console_keys.h"

#include "console/code_page.h"

namespace windowsConsole {

namespace {

constexpr unsigned altBits = modifier::leftAlt | modifier::rightAlt;
constexpr unsigned ctrlBits = modifier::leftCtrl | modifier::rightCtrl;

KeyInput extended(int scan) {
    KeyInput in;
    in.kind = KeyInput::Kind::extended;
    in.value = scan;
    return in;
}

KeyInput character(int byte) {
    KeyInput in;
    in.value = byte;
    return in;
}

// F1 to F10 plain, shifted, with Ctrl and with Alt, as DOS numbers them; F11
// and F12 apart, as the AT keyboard added them later.
int functionKeyScan(int virtualKey, bool shift, bool ctrl, bool alt) {
    if (virtualKey >= vk::f1 && virtualKey <= vk::f10) {
        const int n = virtualKey - vk::f1;
        return (alt ? 104 : ctrl ? 94 : shift ? 84 : scan::f1) + n;
    }
    const int n = virtualKey - vk::f11;
    return (alt ? 139 : ctrl ? 137 : shift ? 135 : scan::f11) + n;
}

struct CursorKey {
    int virtualKey;
    int plain, ctrl, alt;
};
// The grey cursor keys, and the keypad's with Num Lock off; Shift leaves them
// as they are.
constexpr CursorKey cursorKeys[] = {
    {vk::up, scan::up, 141, 152},
    {vk::down, scan::down, 145, 160},
    {vk::left, scan::left, 115, 155},
    {vk::right, scan::right, 116, 157},
    {vk::home, 71, 119, 151},
    {vk::end, 79, 117, 159},
    {vk::pageUp, scan::pageUp, 132, 153},
    {vk::pageDown, scan::pageDown, 118, 161},
    {vk::insert, 82, 146, 162},
    {vk::del, scan::del, 147, 163},
};

struct AltKey {
    int virtualKey;
    int scan;
};
// Alt with a key of the main block: the key's scan code on the US keyboard
// (the letters, punctuation, and Alt+- and Alt+=, 130 and 131).
constexpr AltKey altKeys[] = {
    {'Q', 16},   {'W', 17},   {'E', 18},  {'R', 19},  {'T', 20},  {'Y', 21},  {'U', 22},
    {'I', 23},   {'O', 24},   {'P', 25},  {0xDB, 26}, {0xDD, 27}, {'A', 30},  {'S', 31},
    {'D', 32},   {'F', 33},   {'G', 34},  {'H', 35},  {'J', 36},  {'K', 37},  {'L', 38},
    {0xBA, 39},  {0xDE, 40},  {0xC0, 41}, {0xDC, 43}, {'Z', 44},  {'X', 45},  {'C', 46},
    {'V', 47},   {'B', 48},   {'N', 49},  {'M', 50},  {0xBC, 51}, {0xBE, 52}, {0xBF, 53},
    {0xBD, 130}, {0xBB, 131},
};

// Alt with a digit, as the terminal's decoder gives it: the function key it
// stands for where the screen takes Alt digits so (Alt+0 is F10), else F1 to
// F7 for Alt+1 to Alt+7, where a terminal keeps the function keys, and DOS's
// 127 to 129 for Alt+8, 9 and 0.
KeyInput altDigit(int digit) {
    KeyInput in;
    in.kind = KeyInput::Kind::altDigit;
    in.value = digit == 0 ? 10 : digit;
    in.scan = digit >= 1 && digit <= 7 ? scan::f1 + digit - 1 : digit == 0 ? 129 : 119 + digit;
    return in;
}

// A character the console delivered as text: its byte of the file's code
// page, refused where the page has none; none for one that is no text.
std::optional<KeyInput> textOf(char16_t c) {
    // A character past the first plane is in no code page; its first half
    // is dropped and the second refused.
    if (c >= 0xD800 && c <= 0xDBFF) return std::nullopt;
    const int byte = c >= 0xDC00 && c <= 0xDFFF ? refusedCharacter : typedFileByte(c);
    if (byte < 0) return std::nullopt;
    if (byte == refusedCharacter) {
        KeyInput in;
        in.kind = KeyInput::Kind::refused;
        return in;
    }
    return character(byte);
}

bool isText(const KeyRecord& key) {
    return key.character >= 0x20 && key.character != 0x7F;
}

}  // namespace

std::optional<KeyInput> keyInputOf(const KeyRecord& key) {
    // Alt and keypad digits: the character comes as Alt is let go.
    if (!key.down) {
        if (key.virtualKey == vk::menu && isText(key)) return textOf(key.character);
        return std::nullopt;
    }
    const bool shift = key.modifiers & modifier::shift;
    const bool ctrl = key.modifiers & ctrlBits;
    const bool alt = key.modifiers & altBits;
    // AltGr is Right Alt with Ctrl: what it types is text.
    const bool altGr = (key.modifiers & modifier::rightAlt) && (key.modifiers & modifier::leftCtrl);
    const int v = key.virtualKey;
    if (v >= vk::f1 && v <= vk::f12) return extended(functionKeyScan(v, shift, ctrl, alt));
    for (const auto& entry : cursorKeys)
        if (entry.virtualKey == v)
            return extended(alt ? entry.alt : ctrl ? entry.ctrl : entry.plain);
    switch (v) {
        case vk::enter:
            return alt ? extended(28) : character(keyEnter);
        case vk::escape:
            return character(keyEscape);
        case vk::back:
            return alt ? extended(14) : character(keyBackspace);
        case vk::tab:
            return alt ? extended(165) : shift ? extended(15) : character('\t');
        default:
            break;
    }
    if (alt && !altGr) {
        if (v >= '0' && v <= '9') return altDigit(v - '0');
        for (const auto& entry : altKeys)
            if (entry.virtualKey == v) return extended(entry.scan);
        return std::nullopt;
    }
    // Ctrl with a letter or one of @[\]^_ is its control code.
    if (key.character > 0 && key.character < 0x20) return character(key.character);
    if (isText(key)) return textOf(key.character);
    return std::nullopt;
}

bool isInterrupt(const KeyRecord& key) {
    return key.down && key.virtualKey == 'C' && (key.modifiers & ctrlBits) &&
           !(key.modifiers & altBits);
}

bool isPaste(std::span<const KeyRecord> keys) {
    int characters = 0;
    for (const KeyRecord& key : keys) {
        const bool altGr =
            (key.modifiers & modifier::rightAlt) && (key.modifiers & modifier::leftCtrl);
        if (key.down && isText(key) && (altGr || !(key.modifiers & (ctrlBits | altBits))))
            characters += key.repeat;
    }
    return characters > 1;
}

std::vector<KeyInput> pastedInput(std::span<const KeyRecord> keys) {
    std::vector<KeyInput> inputs;
    bool refused = false;
    for (const KeyRecord& key : keys) {
        if (!key.down || !isText(key)) continue;
        const std::optional<KeyInput> text = textOf(key.character);
        if (!text) continue;
        if (text->kind == KeyInput::Kind::refused) {
            if (!refused) inputs.push_back(*text);
            refused = true;
            continue;
        }
        KeyInput in = *text;
        in.kind = KeyInput::Kind::paste;
        for (int i = 0; i < key.repeat; ++i) inputs.push_back(in);
    }
    return inputs;
}

std::optional<PointerEvent> pointerOf(const MouseRecord& record, unsigned previousButtons,
                                      int windowLeft, int windowTop, int viewTop) {
    Pointer kind;
    if (record.flags & mouse::wheeled) {
        // The high word is the notch: positive away from the user.
        const auto delta = static_cast<std::int16_t>(record.buttons >> 16);
        if (delta == 0) return std::nullopt;
        kind = delta > 0 ? Pointer::wheelUp : Pointer::wheelDown;
    } else if ((record.flags & ~mouse::doubleClick) == 0 && (record.buttons & mouse::leftButton) &&
               !(previousButtons & mouse::leftButton)) {
        kind = Pointer::click;
    } else {
        return std::nullopt;
    }
    const int column = record.column - windowLeft + 1;
    const int row = record.row - windowTop + 1 + viewTop;
    if (column < 1 || column > screenColumns || row < 1 || row > screenRows) return std::nullopt;
    return PointerEvent{kind, column, row};
}

}  // namespace windowsConsole
