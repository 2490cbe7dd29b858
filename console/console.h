// The console as the program sees it: an 80x25 text screen of DOS cells, a
// current attribute, an active text window and a cursor. The cell buffer is
// the truth; a Backend presents it and delivers keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr int screenBytes = screenColumns * screenRows * 2;

constexpr int screenCellCount = screenColumns * screenRows;

// Row r (1-based) starts at byte (r - 1) * 160; each cell is a character byte
// followed by an attribute byte. Beside the bytes, each cell (row-major) says
// whether its byte is the file's text, shown through the file's code page,
// or the program's own drawing, always code page 437: under 850 the same
// byte is a frame piece in one and a letter in the other.
struct ScreenImage : std::array<std::uint8_t, screenBytes> {
    std::array<bool, screenCellCount> fileText{};
    bool operator==(const ScreenImage&) const = default;
};
// The console's cells, in its state value.
extern ScreenImage& screenCells;

// An extended key as one value, as a click's keys give it: extendedKey | scan.
constexpr int extendedKey = 0x100;
constexpr int extendedKeyOf(int scanCode) {
    return extendedKey | scanCode;
}

// The function keys the editors open and the keys that move in them. The
// main menu ignores a function key no line of it names.
namespace scan {
constexpr int f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67,
              f10 = 68, f11 = 87, f12 = 88;
constexpr int up = 72, pageUp = 73, left = 75, right = 77, down = 80, pageDown = 81, del = 83;
}  // namespace scan

constexpr int keyEnter = 13, keyEscape = 27, keyBackspace = 8;

// A character typed or pasted that the file's code page cannot hold, as the
// code page reads it: never a key, only a field's bell.
constexpr int refusedCharacter = 0x400000;

enum class Pointer { click, wheelUp, wheelDown };
struct PointerEvent {
    Pointer kind = Pointer::click;
    int column = 0, row = 0;  // absolute, 1-based; 1 to 255 each
    bool operator==(const PointerEvent&) const = default;
};

// One input as the backend hands it to the console.
struct KeyInput {
    enum class Kind {
        character,  // a byte of the file's code page
        extended,   // an extended key: value is its scan code
        paste,      // a character of a paste: value is its byte, never a control
        pointer,    // a click or a wheel notch on a screen cell
        refused,    // a character the file's code page cannot hold (pasted: one a paste)
        altDigit,   // Alt with a digit key: value the function key it may stand for
    };
    Kind kind = Kind::character;
    // altDigit: 1 to 9 for Alt+1 to Alt+9, 10 for Alt+0.
    int value = 0;
    // altDigit, what it is where Alt digits are no function keys: the
    // extended key of scan code scan where that is set (sent as Escape and
    // the digit, Alt+1 to Alt+7 are F1 to F7, Alt+8, 9, 0 DOS's 127 to 129),
    // else the byte of the file's code page the character is as text (0:
    // none; textRefused: the page has no such one).
    int text = 0;
    bool textRefused = false;
    int scan = 0;
    PointerEvent pointer{};
    bool operator==(const KeyInput&) const = default;
};

// What the screen waiting for a key makes of a click and of a paste. readKey()
// reads with a meaning that has none: clicks and pastes are ignored there.
class InputMeaning {
  public:
    virtual ~InputMeaning() = default;
    // The keys a click or wheel notch stands for here, as readKey gives them
    // (extendedKey | scan for an extended one); none: it is ignored.
    virtual std::vector<int> keysFor(const PointerEvent&) const { return {}; }
    // Whether pasted text is typed here.
    virtual bool takesPaste() const { return false; }
    // Whether Alt+1 to Alt+9 and Alt+0 are F1 to F10 here.
    virtual bool altDigitsAreFunctionKeys() const { return false; }
    // Where the terminal's cursor rests while this screen waits (absolute,
    // 1-based), so a screen reader follows the selection; {0, 0}: the
    // console's own cursor.
    struct Place {
        int column = 0, row = 0;
    };
    virtual Place cursorRest() const { return {}; }
};

// How the terminal is left when the run ends.
enum class ExitView {
    cleared,     // blank screen, cursor top-left
    keepTopRow,  // the top row's text stays readable (missing file, fatal alert)
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Shows the screen; called whenever the program is about to wait.
    virtual void present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                         int cursorShape) = 0;
    // Blocks for one input: a key, a pasted character, Alt with a digit, a
    // click or a refused character.
    virtual KeyInput nextKey() = 0;
    virtual void bell() = 0;
    virtual void tone(int hertz) = 0;
    virtual void silence() = 0;
    virtual void pause(int milliseconds) = 0;
    // Called once at the end of the run with the final screen.
    virtual void leave(const ScreenImage& cells, ExitView view) = 0;
};

// Installs the backend that presents the screen (none: output goes nowhere and
// keys end the run); the rest of the console stays as it is.
void installBackend(std::unique_ptr<Backend> backend);
// The console as a fresh start has it (the cells, the cursor, the file's code
// page 437), on backend.
void resetConsole(std::unique_ptr<Backend> backend);
void leaveConsole(ExitView view);

// Ends the run at once with the given exit status. Unwinds to the program's
// entry, which restores the terminal.
struct ProgramEnd {
    int status;
    ExitView view;
};
[[noreturn]] void endProgram(int status, ExitView view);

void setTextMode(int mode);
void setTextWindow(int left, int top, int right, int bottom);
void moveCursor(int x, int y);
int cursorX();
int cursorY();
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleWrite(std::string_view text);
// Writes c count times (nothing for a count below 1).
void consoleWriteRun(int count, char c);
// While one lives, what the console writes is tagged as the file's text.
class FileTextWriting {
  public:
    FileTextWriting();
    ~FileTextWriting();
    FileTextWriting(const FileTextWriting&) = delete;
    FileTextWriting& operator=(const FileTextWriting&) = delete;

  private:
    bool before_;
};
void setForeground(int colour);
void setBackground(int colour);
void setTextAttribute(int attribute);
int textAttribute();
void clearWindow();
// The rectangle's cells, 2 bytes a cell, and their file-text tags, one a cell.
void saveScreenRect(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer,
                    std::span<bool> tags);
void restoreScreenRect(int left, int top, int right, int bottom,
                       std::span<const std::uint8_t> buffer, std::span<const bool> tags);
int readKey();
// The same, where clicks and pastes mean what meaning says.
int readKey(const InputMeaning& meaning);
// One key with both reads of an extended one done: a character, or character
// 0 and the extended key's scan code.
struct KeyEvent {
    int character = 0;
    int scan = 0;
    bool extended() const { return character == 0; }
};
KeyEvent readKeyEvent();
KeyEvent readKeyEvent(const InputMeaning& meaning);
void setCursorShape(int shape);
int cursorShape();
void speakerOn(int hertz);
void speakerOff();
void pauseMs(int milliseconds);
void printStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
void runCommand(const char* command);

// Absolute corners of the active text window, for tests and the alert.
struct TextWindow {
    int left, top, right, bottom;
};
TextWindow activeTextWindow();

// Whether bytes could be allocated now, for code that cannot report a
// failed allocation itself (the C++ runtime's reserve for throwing, the
// terminal library's set-up) to be given room first.
bool roomFor(std::size_t bytes);
