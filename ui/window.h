// Framed pop-up windows that save and restore the whole screen, and the alert.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "console/console.h"

struct Window {
    // 16-bit on purpose: the layout sums on these wrap as the windows always have.
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    // The width the caption is centred in and checked against, as the window
    // declares it: not the caption's own length, which differs from it in
    // several windows, each as it always has.
    std::int16_t captionLength = 0;
    std::int16_t background = 0;
    std::int16_t textColour = 0;
    std::int16_t frameColour = 0;
    std::int16_t height = 0;
    std::int16_t width = 0;
    std::int16_t secondButtonColumn = 0;
    std::int16_t firstButtonColumn = 0;
    std::string_view caption;  // referenced, not copied
    ScreenImage savedScreen{};
    std::int16_t choice = 0;
};

using WindowPtr = std::unique_ptr<Window>;

// The caption of the program's own windows: its name and version, and a blank.
constexpr std::string_view programCaption = "Varnoset " VARNOSET_VERSION " ";

// Null when the record cannot be allocated. captionLength: see Window.
WindowPtr openWindow(int left, int top, int right, int bottom, int textColour, int background,
                     int frameColour, std::string_view caption, int captionLength);
void drawFrame(Window& window);
void closeWindow(WindowPtr window);
// Writes text at x, y of the current text window. The window argument is
// not used: it names the window the text is meant for.
void printAt(Window& window, std::string_view text, int x, int y);
// The same for text from the file, shown through the file's code page.
void printFileText(Window& window, std::string_view text, int x, int y);
// The message on the top row with a beep, until a key; the row is given back.
void showAlert(std::string_view message);
// The same, and the run ends with status 1, the message left on the top row.
[[noreturn]] void fatalAlert(std::string_view message);

// Allocation that reports failure as null instead of throwing: the records
// whose failure the program answers with its own alert. A test makes the next
// such allocations fail with failNextAllocations. To run out of memory
// anywhere else (bad_alloc, the end in one line on standard error), the test
// program's operator new fails instead: failAllocationAfter in
// tests/failing_allocation.h.
template <typename T>
std::unique_ptr<T> tryAllocate();
// The same for containers an editor fills: false when grow runs out of
// memory, and the caller answers it as it answers a null record.
template <typename Grow>
bool tryGrow(Grow grow);
void failNextAllocations(int count);
bool allocationFails();

// The UI kit as a fresh start has it: no allocation made to fail, no input
// masked, no watcher set.
void resetUiState();

template <typename T>
std::unique_ptr<T> tryAllocate() {
    if (allocationFails()) return nullptr;
    return std::unique_ptr<T>(new (std::nothrow) T{});
}

template <typename Grow>
bool tryGrow(Grow grow) {
    try {
        grow();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
