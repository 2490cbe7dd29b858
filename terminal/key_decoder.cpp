#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/code_page.h"
#include "console/console.h"
#include "console/decimal.h"

namespace {

constexpr std::uint8_t escape = 0x1B;
// Longer than any key sequence; an endless parameter list is still read to
// its final byte, just not kept.
constexpr std::size_t longestKept = 48;

// U+00B0, where Alt+0 lands when Alt sets the eighth bit of '0' (Alt+1 to
// Alt+9 follow it).
constexpr char32_t highAltZero = 0xB0;

using Kind = KeyInput::Kind;

// A key as the tables give it: a byte, extendedKey | scan or
// refusedCharacter; -1: none.
std::optional<KeyInput> keyOf(int code) {
    if (code < 0) return std::nullopt;
    if (code == refusedCharacter) return KeyInput{.kind = Kind::refused};
    if (code & extendedKey) return KeyInput{.kind = Kind::extended, .value = code & 0xFF};
    return KeyInput{.kind = Kind::character, .value = code};
}

// Alt with digit, '0' to '9', as the function key it may stand for (Alt+0
// is F10).
KeyInput altDigit(char32_t digit) {
    return {.kind = Kind::altDigit, .value = digit == '0' ? 10 : static_cast<int>(digit - '0')};
}

bool isFinal(std::uint8_t byte) {
    // rxvt ends shifted keys with '$', which ECMA-48 calls an intermediate.
    return (byte >= 0x40 && byte <= 0x7E) || byte == '$';
}

struct ScanFor {
    int what;
    int scanCode;
};

// Keys of the "Escape [ number ~" family, shared by xterm, rxvt, PuTTY and
// the Linux console; rxvt ends modified ones with ^ $ @ instead of ~.
constexpr ScanFor numberedKeys[] = {
    {1, otherScan::home}, {2, otherScan::insert}, {3, scan::del},       {4, otherScan::end},
    {5, scan::pageUp},    {6, scan::pageDown},    {7, otherScan::home}, {8, otherScan::end},
    {11, scan::f1},       {12, scan::f2},         {13, scan::f3},       {14, scan::f4},
    {15, scan::f5},       {17, scan::f6},         {18, scan::f7},       {19, scan::f8},
    {20, scan::f9},       {21, scan::f10},        {23, scan::f11},      {24, scan::f12},
};

// The final byte of a cursor or PF key, in CSI or SS3 form; lower-case
// arrows are rxvt's shifted (CSI) and controlled (SS3) ones.
constexpr ScanFor letterKeys[] = {
    {'A', scan::up},        {'B', scan::down},     {'C', scan::right}, {'D', scan::left},
    {'a', scan::up},        {'b', scan::down},     {'c', scan::right}, {'d', scan::left},
    {'P', scan::f1},        {'Q', scan::f2},       {'R', scan::f3},    {'S', scan::f4},
    {'H', otherScan::home}, {'F', otherScan::end},
};

template <std::size_t n>
int lookUp(const ScanFor (&table)[n], int what) {
    for (const auto& entry : table)
        if (entry.what == what) return extendedKeyOf(entry.scanCode);
    return -1;
}

// The numbers of a parameter list, each the first of its colon-separated
// parts; missing ones are 0. Stops at the first character that is neither.
std::array<int, 4> numbersOf(std::string_view parameters) {
    std::array<int, 4> numbers{};
    std::size_t field = 0;
    bool subParameter = false;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const char c = parameters[i];
        if (c == ';') {
            if (++field >= numbers.size()) break;
            subParameter = false;
        } else if (c == ':') {
            subParameter = true;
        } else if (c >= '0' && c <= '9') {
            // A field's digits are one run: a ';' or ':' ends it.
            const DecimalRead read = readDecimal(parameters.substr(i), 1 << 22);
            if (!subParameter) numbers[field] = read.value;
            // Past the run, and never short of the digit seen here.
            i += std::max<std::size_t>(read.digits, 1) - 1;
        } else {
            break;
        }
    }
    return numbers;
}

// The progressive keyboard protocol gives keypad keys code points of their own.
struct KeypadKey {
    int codePoint;
    int key;
};
constexpr KeypadKey keypadKeys[] = {
    {57409, '.'},
    {57410, '/'},
    {57411, '*'},
    {57412, '-'},
    {57413, '+'},
    {57414, keyEnter},
    {57415, '='},
    {57416, ','},
    {57417, extendedKeyOf(scan::left)},
    {57418, extendedKeyOf(scan::right)},
    {57419, extendedKeyOf(scan::up)},
    {57420, extendedKeyOf(scan::down)},
    {57421, extendedKeyOf(scan::pageUp)},
    {57422, extendedKeyOf(scan::pageDown)},
    {57423, extendedKeyOf(otherScan::home)},
    {57424, extendedKeyOf(otherScan::end)},
    {57425, extendedKeyOf(otherScan::insert)},
    {57426, extendedKeyOf(scan::del)},
};
constexpr int keypadZero = 57399;

constexpr int altBit = 2, ctrlBit = 4;
// Caps Lock and Num Lock are reported too; they change no key here.
constexpr int lockBits = 64 | 128;

// Escape O final: cursor and PF keys, and the keypad in application mode
// (Escape O p to y are the digits).
int ss3Key(std::uint8_t final) {
    constexpr std::string_view keypadFinals = "jklmnoX", keypadSymbols = "*+,-./=";
    if (final == 'M') return keyEnter;
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    if (const auto at = keypadFinals.find(static_cast<char>(final)); at != std::string_view::npos)
        return keypadSymbols[at];
    return lookUp(letterKeys, final);
}

// Escape then a key is that key with Alt: the extended key DOS gives for it
// (its Alt scan code), or -1 where DOS has none. Alt+1 to Alt+7 stand in for
// the function keys where the terminal or window manager keeps those.
int altCode(std::uint8_t byte) {
    if (byte >= '1' && byte <= '7') return extendedKeyOf(scan::f1 + (byte - '1'));
    // Scan codes of the US keyboard's rows; a shifted key has its key's code.
    constexpr std::string_view rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    constexpr std::string_view shiftedRows[] = {"QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    constexpr int rowStart[] = {16, 30, 43};
    for (int r = 0; r < 3; ++r) {
        for (const std::string_view row : {rows[r], shiftedRows[r]})
            if (const auto at = row.find(static_cast<char>(byte)); at != std::string_view::npos)
                return extendedKeyOf(rowStart[r] + static_cast<int>(at));
    }
    // Alt+8, 9, 0, - and = are 127 to 131; Alt with their shifted keys the same.
    constexpr std::string_view digitRow = "890-=", shiftedDigitRow = "*()_+";
    for (const std::string_view row : {digitRow, shiftedDigitRow})
        if (const auto at = row.find(static_cast<char>(byte)); at != std::string_view::npos)
            return extendedKeyOf(127 + static_cast<int>(at));
    switch (byte) {
        case '\r':
        case '\n':
            return extendedKeyOf(28);
        case 0x08:
        case 0x7F:
            return extendedKeyOf(14);
        case '\t':
            return extendedKeyOf(165);
        default:
            return -1;
    }
}

// The same as an input. Alt with a digit is also the digit, for the screens
// that take Alt digits as function keys.
std::optional<KeyInput> altKey(std::uint8_t byte) {
    if (byte < '0' || byte > '9') return keyOf(altCode(byte));
    KeyInput in = altDigit(byte);
    in.scan = altCode(byte) & 0xFF;
    return in;
}

// The byte of the file's code page a typed or pasted character is,
// refusedCharacter where the page has none, or -1 where it is no text. Code
// page 437 gives glyphs to its control codes ("\u2190" is 27, Escape): a
// character never comes in as a control, so it never acts as a key.
int textByte(char32_t codePoint) {
    const int byte = typedFileByte(codePoint);
    if (byte == refusedCharacter) return byte;
    return byte < 0x20 || byte == 0x7F ? -1 : byte;
}

// Escape and these start a control string (DCS, OSC) in which a terminal
// answers a query; at any other time they are Alt+P and Alt+].
bool startsReply(std::uint8_t byte) {
    return byte == 'P' || byte == ']';
}

constexpr std::string_view pasteEnd = "\x1b[201~";

}  // namespace

// An Escape [ sequence, read once. Its parameters run from after Escape [ to
// before the final byte; a first one of < = > ? marks them private, which
// makes the sequence a report or an answer, never a key. For example SGR's
// click at column 41, row 7, Escape [ < 0 ; 4 1 ; 7 M, reads
//     marker '<', parameters "0;41;7", numbers {0, 41, 7, 0}, final 'M'
// and rxvt's Shift+Insert, Escape [ 2 $, reads
//     marker 0, parameters "2", numbers {2, 0, 0, 0}, final '$'.
struct KeyDecoder::Csi {
    char marker = 0;
    std::string_view parameters;  // after the marker; a view of the pending sequence
    // Each parameter's first colon-separated part; missing ones are 0.
    std::array<int, 4> numbers{};
    std::uint8_t final = 0;

    bool dollarEnds() const;
};

// Escape [ parameters final, for the keys of the tables above. Modifier
// parameters (";5") are ignored.
int KeyDecoder::csiTableKey(const Csi& csi) {
    const std::uint8_t final = csi.final;
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        // No key has number 0, which is also what a missing number reads as.
        return lookUp(numberedKeys, csi.numbers[0]);
    }
    // Escape [ row ; column R is a cursor position report, which xterm's F3
    // with a modifier (Escape [ 1 ; 2 R) cannot be told from: neither is a key.
    if (final == 'R' && csi.parameters.find(';') != std::string_view::npos) return -1;
    return lookUp(letterKeys, final);
}

void KeyDecoder::addSequence(std::string_view bytes, int key) {
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != escape) return;
    if (bytes.size() > longestKept) return;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x20 || byte >= 0x7F) return;
    }
    for (auto& known : sequences_) {
        if (known.bytes == bytes) {
            known.key = key;
            return;
        }
    }
    sequences_.push_back({std::string(bytes), key});
}

void KeyDecoder::feed(std::string_view bytes) {
    for (const char byte : bytes) feed(static_cast<std::uint8_t>(byte));
}

void KeyDecoder::feed(std::uint8_t byte) {
    idleMs_ = 0;
    switch (mode_) {
        case Mode::ground:
            feedGround(byte);
            break;
        case Mode::utf8:
            feedUtf8(byte);
            break;
        case Mode::x10Mouse:
            feedX10(byte);
            break;
        case Mode::string:
            feedString(byte);
            break;
        case Mode::paste:
            feedPaste(byte);
            break;
        default:
            feedSequence(byte);
            break;
    }
}

int KeyDecoder::escapeDelayFrom(const char* text) {
    if (text == nullptr || *text == '\0') return escapeDelayMs;
    const std::string_view setting(text);
    const DecimalRead read = readDecimal(setting, longestEscapeDelayMs);
    return read.digits == setting.size() ? read.value : escapeDelayMs;
}

void KeyDecoder::setEscapeDelay(int milliseconds) {
    escapeDelay_ = std::clamp(milliseconds, 0, longestEscapeDelayMs);
}

// Each byte of an escape sequence follows the one before within the Escape
// delay, unless the terminal sends the Escape key as a sequence: then a late
// byte can only be a sequence cut short. A paste, once begun, runs to its end
// bracket however slowly it comes.
int KeyDecoder::settleLimit() const {
    switch (mode_) {
        case Mode::escape:
        case Mode::csi:
        case Mode::linuxFunction:
        case Mode::ss3:
        case Mode::tableOnly:
            return escape_.startsSequence ? partialDelayMs : escapeDelay_;
        case Mode::paste:
            return pasteSilenceMs;
        case Mode::utf8:
            return utf8_.pasted ? pasteSilenceMs : partialDelayMs;
        default:
            return partialDelayMs;
    }
}

void KeyDecoder::elapse(int milliseconds) {
    const int limit = mode_ == Mode::ground ? partialDelayMs : settleLimit();
    // Even no time at all settles a lone Escape when the delay is zero.
    idleMs_ = std::min(idleMs_ + std::max(milliseconds, 0), std::max(limit, partialDelayMs));
    if (mode_ == Mode::ground) {
        if (idleMs_ >= partialDelayMs) afterCr_ = false;
        return;
    }
    if (idleMs_ >= limit) settle();
}

int KeyDecoder::msUntilSettled() const {
    if (mode_ == Mode::ground) return -1;
    return std::max(0, settleLimit() - idleMs_);
}

KeyInput KeyDecoder::takeKey() {
    const KeyInput key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::feedGround(std::uint8_t byte) {
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (byte == escape) {
        mode_ = Mode::escape;
        escape_ = {};
        escape_.pending.assign(1, static_cast<char>(escape));
        escape_.startsSequence = escapeKeyIsSequence_;
        return;
    }
    if (byte < 0x80) {
        // CR LF is one Enter: newline mode and telnet send both for it.
        if (byte == '\n' && afterCr) return;
        afterCr_ = byte == '\r';
        feedByteKey(byte);
        return;
    }
    startUtf8(byte, false);
}

// One ASCII byte that is a key in itself.
void KeyDecoder::feedByteKey(std::uint8_t byte) {
    switch (byte) {
        case '\r':
        case '\n':
            keys_.push_back({.value = keyEnter});
            break;
        case 0x08:
        case 0x7F:
            keys_.push_back({.value = keyBackspace});
            break;
        // NUL is the DOS prefix of an extended key, never a key itself.
        case 0x00:
            break;
        default:
            keys_.push_back({.value = byte});
            break;
    }
}

// Lead bytes, with the second-byte range that rules out overlong forms,
// surrogates and code points past U+10FFFF. False for a byte that starts
// no character (a stray continuation byte or one never valid in UTF-8).
bool KeyDecoder::startUtf8(std::uint8_t byte, bool pasted) {
    Utf8State next;
    next.pasted = pasted;
    if (byte >= 0xC2 && byte <= 0xDF) {
        next.missing = 1;
        next.value = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        next.missing = 2;
        next.value = byte & 0x0F;
        if (byte == 0xE0) next.low = 0xA0;
        if (byte == 0xED) next.high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        next.missing = 3;
        next.value = byte & 0x07;
        if (byte == 0xF0) next.low = 0x90;
        if (byte == 0xF4) next.high = 0x8F;
    } else {
        return false;
    }
    utf8_ = next;
    mode_ = Mode::utf8;
    return true;
}

void KeyDecoder::feedUtf8(std::uint8_t byte) {
    const Mode back = utf8_.pasted ? Mode::paste : Mode::ground;
    if (byte < utf8_.low || byte > utf8_.high) {
        // Malformed: what came so far is dropped and the byte read afresh.
        mode_ = back;
        feed(byte);
        return;
    }
    utf8_.value = (utf8_.value << 6) | (byte & 0x3F);
    utf8_.low = 0x80;
    utf8_.high = 0xBF;
    if (--utf8_.missing > 0) return;
    mode_ = back;
    if (utf8_.alt) return;
    const char32_t value = utf8_.value;
    const int text = textByte(value);
    if (utf8_.pasted) {
        if (text == refusedCharacter) {
            if (!std::exchange(paste_.refusedSent, true)) keys_.push_back({.kind = Kind::refused});
        } else if (text >= 0) {
            keys_.push_back({.kind = Kind::paste, .value = text});
        }
    } else if (value >= highAltZero && value <= highAltZero + 9) {
        // Alt+0 to Alt+9 as the terminal's eight-bit Meta sends them.
        KeyInput in = altDigit(value - highAltZero + '0');
        in.textRefused = text == refusedCharacter;
        in.text = text > 0 && !in.textRefused ? text : 0;
        keys_.push_back(in);
    } else if (const auto key = keyOf(text)) {
        keys_.push_back(*key);
    }
}

void KeyDecoder::feedX10(std::uint8_t byte) {
    x10_ += static_cast<char>(byte);
    if (x10_.size() < 3) return;
    const int button = static_cast<std::uint8_t>(x10_[0]) - 32;
    // Button 3 is X10's release of any button.
    pointer(button, static_cast<std::uint8_t>(x10_[1]) - 32,
            static_cast<std::uint8_t>(x10_[2]) - 32, (button & 3) != 3);
    finish({});
}

void KeyDecoder::feedString(std::uint8_t byte) {
    if (string_.escape) {
        string_.escape = false;
        if (byte == '\\') {
            noteDeviceString();
            finish({});
            return;
        }
        // Not the string terminator: the string was cut short, and this
        // Escape starts whatever comes next.
        finish({});
        feedGround(escape);
        feed(byte);
        return;
    }
    if (byte == escape) {
        string_.escape = true;
        return;
    }
    if (byte == 0x07 || byte == 0x18 || byte == 0x1A) {
        // BEL ends an OSC (and, from some terminals, a DCS); CAN and SUB
        // cancel any string.
        if (byte == 0x07) noteDeviceString();
        finish({});
        return;
    }
    if (byte < 0x20) {
        // No answer holds other controls: the string was cut short.
        finish({});
        feedGround(byte);
        return;
    }
    if (string_.text.size() < longestKept) string_.text += static_cast<char>(byte);
}

// A whole DCS or OSC string in string_. "1$r" and the cursor style ("2 q")
// is the answer to the cursor style query; "0$r" says the terminal keeps
// none. "12;" and a colour ("rgb:ffff/0000/0000") answers the cursor colour
// query; the colour is kept only in that plain form, as it is sent back.
void KeyDecoder::noteDeviceString() {
    const std::string_view text = string_.text;
    if (string_.operatingSystem) {
        if (!text.starts_with("12;") || text.size() == 3 || text.size() >= longestKept) return;
        const std::string_view colour = text.substr(3);
        if (std::all_of(colour.begin(), colour.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == ':' || c == '/' || c == '#';
            }))
            cursorColour_ = colour;
        return;
    }
    if (!text.starts_with("1$r") || !text.ends_with(" q")) return;
    const std::string_view style = text.substr(3, text.size() - 5);
    if (style.empty() || style.size() > 2 ||
        !std::all_of(style.begin(), style.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    cursorStyle_ = numbersOf(style)[0];
}

// Between the brackets, text is kept as pasted characters; controls, line
// ends and escape sequences are dropped, so a paste never presses a key.
void KeyDecoder::feedPaste(std::uint8_t byte) {
    if (!escape_.pending.empty() && feedPasteSequence(byte)) return;
    if (byte == escape) {
        escape_.pending.assign(1, static_cast<char>(escape));
    } else if (byte >= 0x20 && byte < 0x7F) {
        keys_.push_back({.kind = Kind::paste, .value = byte});
    } else if (byte >= 0x80) {
        startUtf8(byte, true);
    }
}

// An escape sequence inside a paste, escape_.pending so far: true when the
// byte belongs to it. Only the end bracket means anything.
bool KeyDecoder::feedPasteSequence(std::uint8_t byte) {
    std::string& pending = escape_.pending;
    const bool csi = pending.size() > 1 && pending[1] == '[';
    if (pending.size() == 1 && (byte == '[' || byte == 'O')) {
        pending += static_cast<char>(byte);
        return true;
    }
    if (pending.size() == 2 && !csi) {
        pending.clear();  // Escape O and its final byte
        return true;
    }
    if (csi && byte >= 0x20 && byte <= 0x3F) {
        if (pending.size() < longestKept) pending += static_cast<char>(byte);
        return true;
    }
    if (csi && byte >= 0x40 && byte <= 0x7E) {
        pending += static_cast<char>(byte);
        const bool ended = pending == pasteEnd;
        pending.clear();
        if (ended) finish({});
        return true;
    }
    pending.clear();  // cut short: the byte is read afresh
    return false;
}

// Escape, Escape [, Escape [ [, Escape O or a table entry so far: the bytes
// every one of them treats alike, then the byte as its mode reads it.
void KeyDecoder::feedSequence(std::uint8_t byte) {
    if (byte == escape) {
        escapeInSequence();
        return;
    }
    if (byte < 0x20 || byte >= 0x7F) {
        // Alt with a control key or a non-ASCII character.
        if (mode_ == Mode::escape) {
            altThen(byte);
            return;
        }
        // No sequence holds such a byte: the partial one is dropped and the
        // byte is an ordinary key.
        finish({});
        feedGround(byte);
        return;
    }
    if (escape_.pending.size() < longestKept) {
        escape_.pending += static_cast<char>(byte);
    } else {
        escape_.overflowed = true;
    }
    bool longerKnown = false;
    if (matchTable(longerKnown)) return;
    switch (mode_) {
        case Mode::escape:
            feedEscape(byte, longerKnown);
            break;
        case Mode::csi:
            feedCsi(byte, longerKnown);
            break;
        case Mode::linuxFunction:
            feedLinuxFunction(byte, longerKnown);
            break;
        case Mode::ss3:
            feedSs3(byte, longerKnown);
            break;
        case Mode::tableOnly:
            feedTableOnly(longerKnown);
            break;
        default:
            break;
    }
}

// Escape [ [ A to E.
void KeyDecoder::feedLinuxFunction(std::uint8_t byte, bool longerKnown) {
    complete(keyOf(byte >= 'A' && byte <= 'E' ? extendedKeyOf(scan::f1 + (byte - 'A')) : -1),
             longerKnown);
}

// A byte after Escape O: the sequence ends at a final byte.
void KeyDecoder::feedSs3(std::uint8_t byte, bool longerKnown) {
    if (isFinal(byte)) complete(keyOf(ss3Key(byte)), longerKnown);
}

// A byte past a sequence whole by the grammar: once it leaves the table's
// entries, an unknown sequence, swallowed.
void KeyDecoder::feedTableOnly(bool longerKnown) {
    if (!longerKnown) finish({});
}

// An Escape while a sequence is pending.
void KeyDecoder::escapeInSequence() {
    if (mode_ == Mode::escape) {
        // Escape pressed twice, or the prefix some terminals put before a
        // whole sequence for Alt: what follows tells. Of three, the first
        // can only have been a key.
        if (escape_.doubled) keys_.push_back({.value = keyEscape});
        escape_.doubled = true;
        return;
    }
    // A new sequence starts inside this one.
    mode_ = Mode::ground;
    feedGround(escape);
}

// The pending sequence against the terminal description's sequences: true when it is one
// of them (its key is delivered); longerKnown when one goes on past it.
bool KeyDecoder::matchTable(bool& longerKnown) {
    if (escape_.overflowed) return false;
    for (const auto& known : sequences_) {
        if (known.bytes == escape_.pending) {
            // An Escape before a whole sequence was Alt.
            escape_.doubled = false;
            finish(keyOf(known.key));
            return true;
        }
        if (known.bytes.starts_with(escape_.pending)) longerKnown = true;
    }
    return false;
}

// The byte after a lone Escape: the start of a sequence or of a control
// string, or a key with Alt.
void KeyDecoder::feedEscape(std::uint8_t byte, bool longerKnown) {
    if (byte == '[' || byte == 'O') {
        mode_ = byte == '[' ? Mode::csi : Mode::ss3;
        escape_.escapeBefore = std::exchange(escape_.doubled, false);
    } else if (repliesOwed_ && startsReply(byte) && !longerKnown) {
        leaveEscape();
        escape_ = {};
        string_ = {};
        string_.operatingSystem = byte == ']';
        mode_ = Mode::string;
    } else {
        complete(altKey(byte), longerKnown);
    }
}

// A byte of Escape [ parameters, or its final byte.
void KeyDecoder::feedCsi(std::uint8_t byte, bool longerKnown) {
    if (escape_.pending.size() == 3 && byte == '[') {
        mode_ = Mode::linuxFunction;
        return;
    }
    if (!isFinal(byte)) return;
    const Csi csi = pendingCsi(byte);
    if (byte == '$' && !csi.dollarEnds()) return;
    const Key key = escape_.overflowed ? Key() : finishCsi(csi);
    if (mode_ != Mode::csi) return;  // a paste or a mouse report goes on
    complete(key, longerKnown);
}

// A sequence complete by its grammar: its key, unless a longer table entry
// may still follow.
void KeyDecoder::complete(Key key, bool longerKnown) {
    if (longerKnown) {
        mode_ = Mode::tableOnly;
        escape_.tableOnlyKey = key;
        return;
    }
    if (mode_ == Mode::escape) leaveEscape();
    finish(key);
}

// The pending sequence read as Escape [ parameters final. A sequence too long to keep
// was kept without its final byte.
KeyDecoder::Csi KeyDecoder::pendingCsi(std::uint8_t final) const {
    std::string_view parameters = std::string_view(escape_.pending).substr(2);
    if (!escape_.overflowed) parameters.remove_suffix(1);
    Csi csi;
    csi.final = final;
    if (!parameters.empty() && parameters.front() >= '<' && parameters.front() <= '?') {
        csi.marker = parameters.front();
        parameters.remove_prefix(1);
    }
    csi.parameters = parameters;
    csi.numbers = numbersOf(parameters);
    return csi;
}

// Private parameters make '$' an intermediate, as in Escape [ ? 1 ; 2 $ y;
// rxvt's shifted keys end in it: Escape [ 2 $ is Shift+Insert.
bool KeyDecoder::Csi::dollarEnds() const {
    return marker == 0 && !parameters.empty() && parameters.front() >= '0' &&
           parameters.front() <= '9' && parameters.find(';') == std::string_view::npos;
}

// A whole Escape [ sequence: the key it is, or -1. Paste starts and mouse
// reports change the mode instead; answers to the start-up query are noted.
// Never a key from a report or an answer.
KeyDecoder::Key KeyDecoder::finishCsi(const Csi& csi) {
    const bool paste = csi.marker == 0 && csi.parameters == "200" && csi.final == '~';
    const bool x10 = csi.final == 'M' && csi.marker == 0 && csi.parameters.empty() && mouseReports_;
    // Private parameters are reports (mouse, device attributes), not keys.
    if ((paste || x10 || csi.marker != 0) && escape_.escapeBefore)
        keys_.push_back({.value = keyEscape});
    escape_.escapeBefore = false;
    if (paste) {
        escape_ = {};
        paste_ = {};
        mode_ = Mode::paste;
        return {};
    }
    if (csi.marker == '<' && (csi.final == 'M' || csi.final == 'm')) {
        pointer(csi.numbers[0], csi.numbers[1], csi.numbers[2], csi.final == 'M');
        return {};
    }
    if (x10) {
        x10_.clear();
        mode_ = Mode::x10Mouse;
        return {};
    }
    if (csi.marker == '?') {
        if (csi.final == 'u') protocolFlags_ = true;
        if (csi.final == 'c' && protocolAnswer_ == unanswered)
            protocolAnswer_ = protocolFlags_ ? 1 : 0;
        // The device attributes are asked last: every answer is in.
        if (csi.final == 'c') repliesOwed_ = false;
    }
    if (csi.marker != 0) return {};
    if (csi.final == 'u') return csiUKey(csi);
    return keyOf(csiTableKey(csi));
}

// Escape [ code ; modifiers u: a key of the progressive keyboard protocol
// (and of xterm's modifyOtherKeys in that form), read as the legacy bytes
// of the same key would be.
KeyDecoder::Key KeyDecoder::csiUKey(const Csi& csi) {
    if (csi.parameters.empty()) return {};  // Escape [ u restores the cursor
    const int code = csi.numbers[0];
    const int modifiers = (csi.numbers[1] > 0 ? csi.numbers[1] - 1 : 0) & ~lockBits;
    switch (code) {
        case 27:
            return keyOf(keyEscape);
        case 13:
            return keyOf(keyEnter);
        case 9:
            return keyOf('\t');
        case 8:
        case 127:
            return keyOf(keyBackspace);
        default:
            break;
    }
    if (code >= keypadZero && code <= keypadZero + 9) return keyOf('0' + (code - keypadZero));
    for (const auto& entry : keypadKeys)
        if (entry.codePoint == code) return keyOf(entry.key);
    if (modifiers == altBit && code < 0x80) return altKey(static_cast<std::uint8_t>(code));
    // Alt with any other key means nothing here.
    if (modifiers & altBit) return {};
    if (modifiers & ctrlBit) {
        // Ctrl with a letter or one of @[\]^_ is its control code, as typed
        // without the protocol.
        const int upper = code >= 'a' && code <= 'z' ? code - 32 : code;
        if (upper < '@' || upper > '_') return {};
        const int control = upper & 0x1F;
        if (control == escape) return keyOf(keyEscape);
        if (control == '\n' || control == '\r') return keyOf(keyEnter);
        if (control == 0x08) return keyOf(keyBackspace);
        return keyOf(control == 0 ? -1 : control);
    }
    if (code < 0x20 || code == 0x7F) return {};
    if (code < 0x80) return keyOf(code);
    return keyOf(textByte(static_cast<char32_t>(code)));
}

// An SGR or X10 mouse report: a press of the first button and the wheel's
// notches are kept; releases, drags, other buttons and modified ones not.
void KeyDecoder::pointer(int button, int column, int row, bool press) {
    if (!press || column < 1 || column > 255 || row < 1 || row > 255) return;
    Pointer kind;
    if (button == 0) {
        kind = Pointer::click;
    } else if (button == 64) {
        kind = Pointer::wheelUp;
    } else if (button == 65) {
        kind = Pointer::wheelDown;
    } else {
        return;
    }
    keys_.push_back({.kind = Kind::pointer, .pointer = {kind, column, row}});
}

// No sequence follows the pending Escape: one that came before it was a key.
void KeyDecoder::leaveEscape() {
    if (escape_.doubled) keys_.push_back({.value = keyEscape});
    escape_.doubled = false;
}

// Time ran out on what is pending.
void KeyDecoder::settle() {
    if (!escape_.startsSequence) {
        switch (mode_) {
            case Mode::escape:
                leaveEscape();
                keys_.push_back({.value = keyEscape});
                break;
            case Mode::csi:
            case Mode::linuxFunction:
            case Mode::ss3:
                if (!escape_.overflowed) {
                    readAsTyped();
                    return;
                }
                break;
            case Mode::tableOnly:
                // Whole by the grammar, and no longer entry came in time.
                leaveEscape();
                finish(escape_.tableOnlyKey);
                return;
            default:
                break;
        }
    }
    finish({});
}

// Escape [ or Escape O and what followed them in time, with the next byte
// late: no terminal sent that, a user typed it. Escape and the byte after
// it are that key with Alt, the rest are keys typed, e.g. Alt+[ then "12".
void KeyDecoder::readAsTyped() {
    const std::string rest = escape_.pending.substr(2);
    if (escape_.escapeBefore) keys_.push_back({.value = keyEscape});
    finish(altKey(static_cast<std::uint8_t>(escape_.pending[1])));
    for (const char byte : rest) feedGround(static_cast<std::uint8_t>(byte));
}

// Escape, then a control or the first byte of a UTF-8 character: that key
// with Alt. No character past ASCII has an Alt code, so it is read and dropped.
void KeyDecoder::altThen(std::uint8_t byte) {
    leaveEscape();
    finish(altKey(byte));
    afterCr_ = byte == '\r';
    if (byte >= 0x80 && startUtf8(byte, false)) utf8_.alt = true;
}

void KeyDecoder::finish(Key key) {
    if (key) keys_.push_back(*key);
    mode_ = Mode::ground;
    escape_ = {};
    string_ = {};
    x10_.clear();
}
