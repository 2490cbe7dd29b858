#include "tests/support/key_script.h"

KeyInput keyInputOf(int code) {
    using Kind = KeyInput::Kind;
    KeyInput in;
    if (isAltDigit(code)) {
        in.kind = Kind::altDigit;
        in.value = (code >> 12) & 0xF;
        if (code & altDigitScan) {
            in.scan = code & 0xFF;
        } else {
            in.text = code & 0xFF;
            in.textRefused = (code & altDigitRefused) != 0;
        }
    } else if (code & refusedCharacter) {
        in.kind = Kind::refused;
    } else if (isPasted(code)) {
        in.kind = Kind::paste;
        in.value = code & 0xFF;
    } else if (isPointer(code)) {
        in.kind = Kind::pointer;
        in.pointer = pointerEventOf(code);
    } else {
        in.kind = code & extendedKey ? Kind::extended : Kind::character;
        in.value = code & 0xFF;
    }
    return in;
}

int scriptCodeOf(const KeyInput& in) {
    using Kind = KeyInput::Kind;
    switch (in.kind) {
        case Kind::character:
            return in.value;
        case Kind::extended:
            return extendedKey | in.value;
        case Kind::paste:
            return pastedKey | in.value;
        case Kind::pointer:
            return pointerCode(in.pointer.kind, in.pointer.column, in.pointer.row);
        case Kind::refused:
            return refusedCharacter;
        case Kind::altDigit:
            return altDigitInput | in.value << 12 |
                   (in.scan != 0 ? altDigitScan | in.scan
                                 : (in.textRefused ? altDigitRefused : 0) | in.text);
    }
    return 0;
}
