// What the Windows console's input records mean as the program's input: a
// key event's virtual-key code and modifiers as the DOS key, a mouse event as
// a click or a wheel notch on a screen cell, and a burst of characters that no
// hand typed as a paste. It touches no console: the records come as values,
// so the tables can be checked anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/console.h"

namespace windowsConsole {

// The virtual-key codes the table knows, as the console reports them.
namespace vk {
constexpr int back = 0x08, tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11, menu = 0x12,
              escape = 0x1B, pageUp = 0x21, pageDown = 0x22, end = 0x23, home = 0x24, left = 0x25,
              up = 0x26, right = 0x27, down = 0x28, insert = 0x2D, del = 0x2E, f1 = 0x70,
              f10 = 0x79, f11 = 0x7A, f12 = 0x7B;
}  // namespace vk

// dwControlKeyState's bits.
namespace modifier {
constexpr unsigned rightAlt = 0x01, leftAlt = 0x02, rightCtrl = 0x04, leftCtrl = 0x08, shift = 0x10;
}  // namespace modifier

// A KEY_EVENT_RECORD's fields.
struct KeyRecord {
    bool down = true;
    int repeat = 1;
    int virtualKey = 0;
    char16_t character = 0;
    unsigned modifiers = 0;
};

// A MOUSE_EVENT_RECORD's fields; column and row in the buffer, 0-based.
struct MouseRecord {
    int column = 0, row = 0;
    unsigned buttons = 0;
    unsigned flags = 0;
};
namespace mouse {
constexpr unsigned leftButton = 0x01;
constexpr unsigned moved = 0x01, doubleClick = 0x02, wheeled = 0x04;
}  // namespace mouse

// The input one key press is, or none: a key up, a modifier alone, a key DOS
// has no code for. The repeat count is the caller's.
std::optional<KeyInput> keyInputOf(const KeyRecord& key);

// Ctrl+C as the console reports it with its own handling of it turned off.
bool isInterrupt(const KeyRecord& key);

// Whether the key records read in one go are a paste: more than one
// character all waiting at once. A hand types a key and lets it go before
// the next, and the program reads each as it comes; what else a paste
// brings (Enter, Escape, Ctrl-C, as the console makes keys of its text) is
// part of it, and never acts.
bool isPaste(std::span<const KeyRecord> keys);

// A paste as the program's input: each character a pasted byte of the file's
// code page, one refused input for all those the page cannot hold, and no
// key of its own (Enter, Tab) acting.
std::vector<KeyInput> pastedInput(std::span<const KeyRecord> keys);

// A click of the left button, or a wheel notch, on the screen cell under the
// mouse: the window's top-left cell in the buffer and the screen rows the
// window leaves out give the cell. previousButtons: the buttons held at the
// event before, so a button held down clicks once.
std::optional<PointerEvent> pointerOf(const MouseRecord& record, unsigned previousButtons,
                                      int windowLeft, int windowTop, int viewTop);

}  // namespace windowsConsole
