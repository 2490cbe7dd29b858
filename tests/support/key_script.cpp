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
    if (in.kind == Kind::altDigit) {
        if (in.scan != 0) return altEscapedCode(in.value, in.scan);
        return altTextCode(in.value, in.textRefused ? refusedCharacter : in.text);
    }
    if (in.kind == Kind::pointer)
        return pointerCode(in.pointer.kind, in.pointer.column, in.pointer.row);
    if (in.kind == Kind::refused) return refusedCharacter;
    const int flag = in.kind == Kind::extended ? extendedKey
                     : in.kind == Kind::paste  ? pastedKey
                                               : 0;
    return flag | in.value;
}
