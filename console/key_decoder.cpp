#include "console/key_decoder.h"

#include <algorithm>

#include "console/console.h"
#include "console/cp437.h"

namespace {

constexpr std::uint8_t escape = 0x1B;
// Longer than any key sequence; an endless parameter list is still read to
// its final byte, just not kept.
constexpr std::size_t longestKept = 48;

constexpr int extended(int scanCode) {
    return extendedKey | scanCode;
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
    {15, scan::f5},       {17, scan::f6},         {18, scan::f7},       {19, otherScan::f8},
    {20, otherScan::f9},  {21, otherScan::f10},   {23, otherScan::f11}, {24, otherScan::f12},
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
        if (entry.what == what) return extended(entry.scanCode);
    return -1;
}

// Escape [ parameters final. Modifier parameters (";5") are ignored.
int csiKey(std::string_view sequence) {
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const std::uint8_t final = sequence.back();
    // Private parameters are reports (mouse, device attributes), not keys.
    if (!parameters.empty() && parameters.front() >= '<' && parameters.front() <= '?') return -1;
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        int number = 0;
        std::size_t i = 0;
        for (; i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9' && i < 4; ++i)
            number = number * 10 + (parameters[i] - '0');
        if (i == 0) return -1;
        return lookUp(numberedKeys, number);
    }
    return lookUp(letterKeys, final);
}

// Escape O final: cursor and PF keys, and the keypad in application mode
// (Escape O p to y are the digits).
int ss3Key(std::uint8_t final) {
    constexpr std::string_view keypadFinals = "jklmnoX", keypadKeys = "*+,-./=";
    if (final == 'M') return keyEnter;
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    if (const auto at = keypadFinals.find(static_cast<char>(final)); at != std::string_view::npos)
        return keypadKeys[at];
    return lookUp(letterKeys, final);
}

// Escape then a key is that key with Alt; Alt+1 to Alt+7 stand in for the
// function keys where the terminal or window manager keeps those.
int altKey(std::uint8_t byte) {
    if (byte >= '1' && byte <= '7') return extended(scan::f1 + (byte - '1'));
    return -1;
}

}  // namespace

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
        default:
            feedSequence(byte);
            break;
    }
}

int KeyDecoder::escapeDelayFrom(const char* text) {
    if (text == nullptr || *text == '\0') return escapeDelayMs;
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return escapeDelayMs;
        value = std::min(value * 10 + (*p - '0'), longestEscapeDelayMs);
    }
    return value;
}

void KeyDecoder::setEscapeDelay(int milliseconds) {
    escapeDelay_ = std::clamp(milliseconds, 0, longestEscapeDelayMs);
}

void KeyDecoder::elapse(int milliseconds) {
    if (mode_ == Mode::ground) return;
    const bool loneEscape = mode_ == Mode::escape;
    const int limit = loneEscape ? escapeDelay_ : partialDelayMs;
    // Even no time at all settles a lone Escape when the delay is zero.
    idleMs_ = std::min(idleMs_ + std::max(milliseconds, 0), std::max(limit, partialDelayMs));
    if (idleMs_ >= limit) dropPartial();
}

int KeyDecoder::msUntilSettled() const {
    if (mode_ == Mode::ground) return -1;
    const int limit = mode_ == Mode::escape ? escapeDelay_ : partialDelayMs;
    return std::max(0, limit - idleMs_);
}

int KeyDecoder::takeKey() {
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::feedGround(std::uint8_t byte) {
    if (byte == escape) {
        mode_ = Mode::escape;
        pending_.assign(1, static_cast<char>(escape));
        overflowed_ = false;
        escapeBefore_ = false;
        return;
    }
    if (byte < 0x80) {
        switch (byte) {
            case '\r':
            case '\n':
                keys_.push_back(keyEnter);
                break;
            case 0x08:
            case 0x7F:
                keys_.push_back(keyBackspace);
                break;
            // NUL is the DOS prefix of an extended key, never a key itself.
            case 0x00:
                break;
            default:
                keys_.push_back(byte);
                break;
        }
        return;
    }
    // Lead bytes, with the second-byte range that rules out overlong forms,
    // surrogates and code points past U+10FFFF.
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8Missing_ = 1;
        utf8Value_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8Missing_ = 2;
        utf8Value_ = byte & 0x0F;
        if (byte == 0xE0) utf8Low_ = 0xA0;
        if (byte == 0xED) utf8High_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8Missing_ = 3;
        utf8Value_ = byte & 0x07;
        if (byte == 0xF0) utf8Low_ = 0x90;
        if (byte == 0xF4) utf8High_ = 0x8F;
    } else {
        return;  // a stray continuation byte or one never valid in UTF-8
    }
    mode_ = Mode::utf8;
    utf8Discard_ = false;
}

void KeyDecoder::feedUtf8(std::uint8_t byte) {
    if (byte < utf8Low_ || byte > utf8High_) {
        // Malformed: what came so far is dropped and the byte read afresh.
        mode_ = Mode::ground;
        feedGround(byte);
        return;
    }
    utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    if (--utf8Missing_ > 0) return;
    mode_ = Mode::ground;
    const int cp437 = codePointToCp437(utf8Value_);
    if (cp437 >= 0 && !utf8Discard_) keys_.push_back(cp437);
}

void KeyDecoder::feedSequence(std::uint8_t byte) {
    const bool loneEscape = mode_ == Mode::escape;
    if (byte == escape) {
        if (loneEscape) {
            // Escape pressed twice, or the prefix some terminals put before a
            // whole sequence for Alt: what follows tells. Of three, the first
            // can only have been a key.
            if (escapeBefore_) keys_.push_back(keyEscape);
            escapeBefore_ = true;
            return;
        }
        // A new sequence starts inside this one.
        mode_ = Mode::ground;
        feedGround(byte);
        return;
    }
    if (byte < 0x20 || byte >= 0x7F) {
        if (loneEscape) {
            // Alt with a control key or a typed non-ASCII character.
            leaveEscape();
            mode_ = Mode::ground;
            if (byte >= 0x80) {
                feedGround(byte);
                utf8Discard_ = true;
            }
            return;
        }
        // No sequence holds such a byte: the partial one is dropped and the
        // byte is an ordinary key.
        dropPartial();
        feedGround(byte);
        return;
    }

    if (pending_.size() < longestKept) {
        pending_ += static_cast<char>(byte);
    } else {
        overflowed_ = true;
    }

    bool longerKnown = false;
    if (!overflowed_) {
        for (const auto& known : sequences_) {
            if (known.bytes == pending_) {
                // An Escape before a whole sequence was Alt.
                escapeBefore_ = false;
                finish(known.key);
                return;
            }
            if (known.bytes.starts_with(pending_)) longerKnown = true;
        }
    }

    bool complete = false;
    int key = -1;
    switch (mode_) {
        case Mode::escape:
            if (byte == '[') {
                mode_ = Mode::csi;
                escapeBefore_ = false;
            } else if (byte == 'O') {
                mode_ = Mode::ss3;
                escapeBefore_ = false;
            } else {
                complete = true;
                key = altKey(byte);
            }
            break;
        case Mode::csi:
            if (pending_.size() == 3 && byte == '[') {
                mode_ = Mode::linuxFunction;
            } else if (isFinal(byte)) {
                complete = true;
                if (!overflowed_) key = csiKey(pending_);
            }
            break;
        case Mode::linuxFunction:
            complete = true;
            if (byte >= 'A' && byte <= 'E') key = extended(scan::f1 + (byte - 'A'));
            break;
        case Mode::ss3:
            if (isFinal(byte)) {
                complete = true;
                key = ss3Key(byte);
            }
            break;
        case Mode::tableOnly:
            // Left the table's entries: an unknown sequence, swallowed.
            if (!longerKnown) finish(-1);
            return;
        default:
            break;
    }
    if (!complete) return;
    if (longerKnown) {
        mode_ = Mode::tableOnly;
        return;
    }
    if (mode_ == Mode::escape) leaveEscape();
    finish(key);
}

// No sequence follows the pending Escape: one that came before it was a key.
void KeyDecoder::leaveEscape() {
    if (escapeBefore_) keys_.push_back(keyEscape);
    escapeBefore_ = false;
}

void KeyDecoder::dropPartial() {
    if (mode_ == Mode::escape) {
        leaveEscape();
        keys_.push_back(keyEscape);
    }
    finish(-1);
}

void KeyDecoder::finish(int key) {
    if (key >= 0) keys_.push_back(key);
    mode_ = Mode::ground;
    pending_.clear();
    overflowed_ = false;
    escapeBefore_ = false;
}
