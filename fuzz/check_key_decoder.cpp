#include <algorithm>
#include <array>
#include <string>

#include "fuzz/checks.h"
#include "terminal/key_decoder.h"
#include "tests/support/key_script.h"
#include "ui/window.h"

// Present in sanitizer builds only; without it the memory bound is not watched.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

constexpr std::array<int, 16> decodedKeys = {
    extendedKey | scan::f1,
    extendedKey | scan::f4,
    extendedKey | scan::f7,
    extendedKey | scan::up,
    extendedKey | scan::down,
    extendedKey | scan::left,
    extendedKey | scan::right,
    extendedKey | scan::pageUp,
    extendedKey | scan::pageDown,
    extendedKey | scan::del,
    extendedKey | scan::f12,
    extendedKey | otherScan::home,
    keyEnter,
    keyEscape,
    keyBackspace,
    'a',
};

std::string describe(const KeyInput& in) {
    return "input of kind " + std::to_string(static_cast<int>(in.kind)) + " value " +
           std::to_string(in.value) + " text " + std::to_string(in.text) +
           (in.textRefused ? " refused" : "") + " scan " + std::to_string(in.scan) + " at " +
           std::to_string(in.pointer.column) + ";" + std::to_string(in.pointer.row);
}

// A byte of text: never a control code, so text presses no key.
bool isText(int byte) {
    return byte >= 0x20 && byte <= 0xFF && byte != 0x7F;
}

// Each kind within its range, with the fields it does not use unset.
std::string checkKeyValue(const KeyInput& in) {
    using Kind = KeyInput::Kind;
    KeyInput used{.kind = in.kind};
    bool good = false;
    switch (in.kind) {
        case Kind::character:
        case Kind::extended:
            used.value = in.value;
            good = in.value >= 1 && in.value <= 255;
            break;
        case Kind::paste:
            used.value = in.value;
            good = isText(in.value);
            break;
        case Kind::pointer: {
            used.pointer = in.pointer;
            const PointerEvent& p = in.pointer;
            good = (p.kind == Pointer::click || p.kind == Pointer::wheelUp ||
                    p.kind == Pointer::wheelDown) &&
                   p.column >= 1 && p.column <= 255 && p.row >= 1 && p.row <= 255;
            break;
        }
        case Kind::refused:
            good = true;
            break;
        case Kind::altDigit:
            // Alt+1 to Alt+0, and what it is elsewhere: one extended key,
            // text or a refused character, or nothing.
            used.value = in.value;
            used.text = in.text;
            used.textRefused = in.textRefused;
            used.scan = in.scan;
            good = in.value >= 1 && in.value <= 10 && (in.text == 0 || isText(in.text)) &&
                   in.scan >= 0 && in.scan <= 255 &&
                   (in.text != 0) + in.textRefused + (in.scan != 0) <= 1;
            break;
    }
    if (!good || in != used) return "delivered " + describe(in);
    // The tests write decoded inputs into key scripts.
    if (keyInputOf(scriptCodeOf(in)) != in) return "no script code for " + describe(in);
    return "";
}

// The longest any pending input waits: a paste's silence.
constexpr int longestSettle = std::max(KeyDecoder::partialDelayMs, KeyDecoder::pasteSilenceMs);

std::string checkSettleTime(const KeyDecoder& decoder) {
    const int ms = decoder.msUntilSettled();
    if (ms == -1) return "";
    if (ms < 1 || ms > longestSettle) return "msUntilSettled() gave " + std::to_string(ms);
    return "";
}

std::size_t allocatedBytes() {
    return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
}

}  // namespace

// Input: one byte gives up to three terminal sequences (length, bytes, key)
// and, in its bits 2 and 3, whether the terminal sends Escape unambiguously
// and reports the mouse from the start; every later byte is fed to the
// decoder, except that 0xFF starts an operation given by the next byte: 0xFF
// feeds 0xFF itself; otherwise its top two bits say 0 and 1 let time pass, 2
// feed the byte after it 256 to 16384 times, 3 with bit 5 set switch the
// unambiguous Escape, with bit 4 the mouse reports, else check that waiting
// msUntilSettled() settles what is pending.
//
// Beside it, two more decoders get the same bytes: one with no time passing
// at all, one with every pause cut below the shortest delay. Both must read
// the same keys at every step: time inside the delays never changes a key,
// so a sequence split by a slow link is never read as something else.
std::string checkKeyDecoder(FuzzInput data) {
    const std::size_t baseline = allocatedBytes();
    KeyDecoder decoder, burst, paused;
    const auto all = [&](auto&& apply) {
        apply(decoder);
        apply(burst);
        apply(paused);
    };
    constexpr int shortestDelay = std::min(KeyDecoder::escapeDelayMs, KeyDecoder::partialDelayMs);
    int pause = 0;  // time passed for the paused decoder since its last byte
    bool unambiguous = false, mouse = false;
    const auto feedAll = [&](std::uint8_t b) {
        all([&](KeyDecoder& d) { d.feed(b); });
        pause = 0;
    };
    std::size_t at = 0;
    auto next = [&](std::uint8_t& byte) {
        if (at >= data.size()) return false;
        byte = data[at++];
        return true;
    };
    std::uint8_t byte = 0;
    if (next(byte)) {
        for (int s = byte % 4; s > 0; --s) {
            std::uint8_t length = 0, keyByte = 0;
            if (!next(length)) break;
            std::string bytes;
            for (int i = length % 12; i > 0 && next(byte); --i) bytes += static_cast<char>(byte);
            if (!next(keyByte)) break;
            all([&](KeyDecoder& d) {
                d.addSequence(bytes, decodedKeys[keyByte % decodedKeys.size()]);
            });
        }
        unambiguous = (byte & 4) != 0;
        mouse = (byte & 8) != 0;
        all([&](KeyDecoder& d) {
            d.setUnambiguousEscape(unambiguous);
            d.setMouseReports(mouse);
        });
    }
    const std::size_t withSequences = allocatedBytes();

    auto drain = [&]() -> std::string {
        while (decoder.hasKey())
            if (auto wrong = checkKeyValue(decoder.takeKey()); !wrong.empty()) return wrong;
        while (burst.hasKey() || paused.hasKey()) {
            if (!burst.hasKey() || !paused.hasKey())
                return "a pause inside the delays changed the number of keys";
            const KeyInput a = burst.takeKey(), b = paused.takeKey();
            if (a != b)
                return "a pause inside the delays read " + describe(b) + " for " + describe(a);
        }
        return checkSettleTime(decoder);
    };
    const auto elapse = [&](int ms) {
        decoder.elapse(ms);
        const int cut = std::min(ms, shortestDelay - 1 - pause);
        paused.elapse(cut);
        pause += cut;
    };
    constexpr std::uint8_t operation = 0xFF;
    while (next(byte)) {
        std::uint8_t op = operation;
        if (byte == operation && next(op) && op != operation) {
            const int arg = op & 0x3F;
            switch (op >> 6) {
                case 0:
                    elapse(arg);
                    break;
                case 1:
                    elapse(arg * 16);
                    break;
                case 2:
                    if (!next(byte)) break;
                    for (int i = (arg + 1) * 256; i > 0; --i) {
                        feedAll(byte);
                        if (auto wrong = drain(); !wrong.empty()) return wrong;
                    }
                    break;
                default: {
                    if (arg & 0x20) {
                        unambiguous = !unambiguous;
                        all([&](KeyDecoder& d) { d.setUnambiguousEscape(unambiguous); });
                        break;
                    }
                    if (arg & 0x10) {
                        mouse = !mouse;
                        all([&](KeyDecoder& d) { d.setMouseReports(mouse); });
                        break;
                    }
                    const int ms = decoder.msUntilSettled();
                    if (ms > 0) {
                        KeyDecoder waited = decoder;
                        waited.elapse(ms);
                        if (waited.msUntilSettled() != -1)
                            return "still pending after the " + std::to_string(ms) + " ms it gave";
                    }
                    break;
                }
            }
        } else {
            feedAll(byte);
        }
        if (auto wrong = drain(); !wrong.empty()) return wrong;
        if (baseline && allocatedBytes() > withSequences + 8192)
            return "the decoder holds " + std::to_string(allocatedBytes() - withSequences) +
                   " bytes";
    }
    all([](KeyDecoder& d) { d.elapse(longestSettle + 1); });
    if (auto wrong = drain(); !wrong.empty()) return wrong;
    if (decoder.msUntilSettled() != -1) return "still pending after the longest delay";
    return "";
}
