// The notation of key scripts (the headless backend's, the fuzz checks'):
// each input one int. A byte of the file's code page is itself, an extended
// key extendedKey | scan, and the inputs that are no key of their own:
#pragma once

#include "console/console.h"

// A character of a paste: pastedKey | a byte of the file's code page, never a
// control code; pastedKey | refusedCharacter, a paste's one refused character.
constexpr int pastedKey = 0x200;
// A mouse report on a screen cell.
constexpr int pointerInput = 0x100000;

constexpr int pointerCode(Pointer kind, int column, int row) {
    return pointerInput | static_cast<int>(kind) << 16 | (row & 0xFF) << 8 | (column & 0xFF);
}
constexpr bool isPointer(int input) {
    return (input & pointerInput) != 0;
}
constexpr PointerEvent pointerEventOf(int input) {
    return {static_cast<Pointer>((input >> 16) & 3), input & 0xFF, (input >> 8) & 0xFF};
}
constexpr bool isPasted(int input) {
    return (input & ~0xFF) == pastedKey;
}
// Alt with a digit: altDigitInput | its value << 12 | a low byte, the text it
// is elsewhere (altDigitRefused: a refused one) or with altDigitScan the scan
// code of the extended key it is elsewhere.
constexpr int altDigitInput = 0x10000, altDigitScan = 0x800, altDigitRefused = 0x100;
constexpr bool isAltDigit(int input) {
    return (input & ~0xFFFF) == altDigitInput;
}
// Alt with digit (1 to 9, 10 for Alt+0) sent as Escape and the digit: the
// extended key of scanCode elsewhere.
constexpr int altEscapedCode(int digit, int scanCode) {
    return altDigitInput | digit << 12 | altDigitScan | scanCode;
}
// The same sent as an eight-bit character: the text byte elsewhere (0: none;
// refusedCharacter: one the file cannot hold).
constexpr int altTextCode(int digit, int text) {
    return altDigitInput | digit << 12 | (text == refusedCharacter ? altDigitRefused : text);
}

// The input a script's code stands for, and back.
KeyInput keyInputOf(int code);
int scriptCodeOf(const KeyInput& in);
