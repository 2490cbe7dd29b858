#include "windows_console/windows_console_backend.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "console/end_hold.h"
#include "terminal/screen_fit.h"
#include "terminal/screen_writer.h"
#include "windows_console/console_cells.h"
#include "windows_console/console_keys.h"
#include "windows_console/console_vt.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#ifndef DISABLE_NEWLINE_AUTO_RETURN
#define DISABLE_NEWLINE_AUTO_RETURN 0x0008
#endif

namespace {

using namespace windowsConsole;

// The exit statuses of a run ended from outside, as a shell reports the
// Linux signals of the same meaning: Ctrl-C and Ctrl-Break are the
// interrupt, closing the window the hang-up, a log-off or shut-down the end
// asked for.
constexpr int interruptStatus = 130, hangUpStatus = 129, terminateStatus = 143;

// The field cursor: DECSCUSR 4, a steady underline, and the user's style back.
constexpr char fieldCursorStyle[] = "\x1b[4 q";
constexpr char userCursorStyle[] = "\x1b[0 q";

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              size);
    return out;
}

void writeTo(HANDLE buffer, const std::wstring& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
        if (!::WriteConsoleW(buffer, text.data() + at, chunk, &written, nullptr) || written == 0)
            return;
        at += written;
    }
}

bool settingIs(const char* name, const char* value) {
    const char* setting = std::getenv(name);
    return setting != nullptr && std::strcmp(setting, value) == 0;
}

// Wine's console takes the VT mode but draws only part of what is sent in
// it, while it draws the cells as they are: there the cells are written.
bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// VARNOSET_VT=0 writes the cells where VT sequences would be taken, and
// VARNOSET_VT=1 sends those even under Wine.
bool vtWanted() {
    if (settingIs("VARNOSET_VT", "0")) return false;
    return settingIs("VARNOSET_VT", "1") || !underWine();
}

class WindowsConsoleBackend;

// What the control handler, on a thread of its own, gives back: the backend
// while it holds the console. Output goes out under the lock, so the handler
// never writes inside one of the program's sequences.
CRITICAL_SECTION consoleLock;
WindowsConsoleBackend* holder = nullptr;

class Locked {
  public:
    Locked() { ::EnterCriticalSection(&consoleLock); }
    ~Locked() { ::LeaveCriticalSection(&consoleLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

[[noreturn]] void endFromOutside(int status);

BOOL WINAPI onControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            endFromOutside(interruptStatus);
        case CTRL_CLOSE_EVENT:
            endFromOutside(hangUpStatus);
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            endFromOutside(terminateStatus);
        default:
            return FALSE;
    }
}

class WindowsConsoleBackend final : public Backend {
  public:
    bool start(std::string& error);
    ~WindowsConsoleBackend() override;

    void present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                 int cursorShape) override;
    KeyInput nextKey() override;
    void bell() override;
    void tone(int) override {}
    void silence() override {}
    void pause(int milliseconds) override;
    void leave(const ScreenImage& cells, ExitView view) override;

    // The console as it was before the run: its screen buffer active again,
    // its modes, palette, cursor and code pages. Once only; under the lock.
    void giveBack();

  private:
    void setPalette();
    void clearOriginal();
    void sizeWindow();
    bool actOnSize();
    void draw();
    void drawCells();
    void drawTooSmall();
    void clearBuffer();
    void placeCursor(int column, int row, int shape);
    void send(const std::string& utf8);
    void takeInput(DWORD timeoutMs);
    void take(const INPUT_RECORD* records, DWORD count);
    void leaveOriginal(const ScreenImage& cells, ExitView view);

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE original_ = INVALID_HANDLE_VALUE;
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    DWORD inputModeBefore_ = 0, outputModeBefore_ = 0;
    CONSOLE_CURSOR_INFO cursorBefore_{};
    CONSOLE_SCREEN_BUFFER_INFOEX before_{};
    bool paletteSet_ = false;
    UINT inputCodePage_ = 0, outputCodePage_ = 0;
    bool started_ = false, givenBack_ = false, left_ = false;
    bool interrupts_ = false;  // Ctrl-C ends the run, as the console had it

    bool vt_ = false;
    std::optional<ScreenWriter> writer_;
    std::optional<ScreenTables> monochrome_;  // NO_COLOR without VT
    ScreenImage wanted_{};
    int cursorColumn_ = 1, cursorRow_ = 1, cursorShape_ = 2;
    int columns_ = 0, rows_ = 0, windowLeft_ = 0, windowTop_ = 0;
    int viewTop_ = 0;
    bool fits_ = true, messageShown_ = false, sized_ = false;
    bool cellsKnown_ = false;  // the cells path drew the whole window since the last size

    std::deque<KeyInput> keys_;
    DWORD buttons_ = 0;
};

void endFromOutside(int status) {
    // A save under way ends first: cv.cfg is replaced whole or not at all.
    waitForEndAllowed();
    ::EnterCriticalSection(&consoleLock);
    if (holder != nullptr) holder->giveBack();
    // Nothing more runs: no save, no handler of the program's own.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
    ::ExitProcess(static_cast<UINT>(status));
}

bool WindowsConsoleBackend::start(std::string& error) {
    input_ = ::GetStdHandle(STD_INPUT_HANDLE);
    original_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!::GetConsoleMode(input_, &inputModeBefore_)) {
        error = "standard input is not a console";
        return false;
    }
    if (!::GetConsoleMode(original_, &outputModeBefore_)) {
        error = "standard output is not a console";
        return false;
    }
    before_.cbSize = sizeof before_;
    if (!::GetConsoleScreenBufferInfoEx(original_, &before_)) {
        error = "cannot read the console's screen buffer";
        return false;
    }
    ::GetConsoleCursorInfo(original_, &cursorBefore_);
    inputCodePage_ = ::GetConsoleCP();
    outputCodePage_ = ::GetConsoleOutputCP();
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) {
        error = "cannot make a console screen buffer";
        return false;
    }
    vt_ = vtWanted() &&
          ::SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                        DISABLE_NEWLINE_AUTO_RETURN);
    if (!vt_) ::SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT);
    if (vt_) {
        writer_.emplace(consoleVtStrings());
    } else {
        if (const char* noColor = std::getenv("NO_COLOR"); noColor != nullptr && *noColor) {
            TerminalStrings mono = consoleVtStrings();
            mono.palette = Palette::none;
            monochrome_.emplace(mono);
        } else {
            setPalette();
        }
    }

    // Keys, clicks and sizes as records; Ctrl-C as a key, so a pasted one
    // never ends the run. The mouse off (VARNOSET_MOUSE=0) leaves quick edit
    // as it was, for selecting with it.
    interrupts_ = (inputModeBefore_ & ENABLE_PROCESSED_INPUT) != 0;
    DWORD inputMode = ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT;
    if (settingIs("VARNOSET_MOUSE", "0")) {
        inputMode |= inputModeBefore_ & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
    } else {
        inputMode |= ENABLE_MOUSE_INPUT;
    }
    ::SetConsoleMode(input_, inputMode);

    ::InitializeCriticalSection(&consoleLock);
    {
        Locked lock;
        holder = this;
        started_ = true;
    }
    ::SetConsoleActiveScreenBuffer(buffer_);
    ::SetConsoleCtrlHandler(onControl, TRUE);
    sizeWindow();
    if (vt_) send(fieldCursorStyle);
    return true;
}

// The DOS colours in the buffer's colour table, where the console lets a
// program set it; the old table comes back with the console's buffer.
void WindowsConsoleBackend::setPalette() {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!::GetConsoleScreenBufferInfoEx(buffer_, &info)) return;
    const auto table = dosColourTable();
    for (int c = 0; c < 16; ++c) info.ColorTable[c] = table[c];
    // The window read back ends one cell short of what setting it takes.
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    paletteSet_ = ::SetConsoleScreenBufferInfoEx(buffer_, &info) != 0;
}

// The buffer as large as the window, with no lines to scroll; a window
// smaller than 80x25 is made that size where the console can.
void WindowsConsoleBackend::sizeWindow() {
    const SMALL_RECT& window = before_.srWindow;
    SHORT columns = static_cast<SHORT>(window.Right - window.Left + 1);
    SHORT rows = static_cast<SHORT>(window.Bottom - window.Top + 1);
    if (columns < screenColumns || rows < screenRows) {
        const COORD largest = ::GetLargestConsoleWindowSize(buffer_);
        if (largest.X > 0 && largest.Y > 0) {
            columns = std::min<SHORT>(std::max<SHORT>(columns, screenColumns), largest.X);
            rows = std::min<SHORT>(std::max<SHORT>(rows, screenRows), largest.Y);
        }
    }
    const SMALL_RECT wanted{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    // Growing, the buffer first; shrinking, the window first.
    ::SetConsoleScreenBufferSize(buffer_, {columns, rows});
    ::SetConsoleWindowInfo(buffer_, TRUE, &wanted);
    ::SetConsoleScreenBufferSize(buffer_, {columns, rows});
}

WindowsConsoleBackend::~WindowsConsoleBackend() {
    if (started_ && !left_) leave(wanted_, ExitView::cleared);
}

void WindowsConsoleBackend::giveBack() {
    if (!started_ || givenBack_) return;
    givenBack_ = true;
    if (vt_) writeTo(buffer_, wide(std::string("\x1b[0m\x1b[?25h") + userCursorStyle));
    ::SetConsoleActiveScreenBuffer(original_);
    // Wine's console does not draw its own buffer again when made active:
    // there the picture is cleared instead.
    if (underWine()) clearOriginal();
    ::SetConsoleMode(input_, inputModeBefore_);
    ::SetConsoleMode(original_, outputModeBefore_);
    if (paletteSet_) {
        // Where the console keeps one table for all its buffers.
        CONSOLE_SCREEN_BUFFER_INFOEX info = before_;
        ++info.srWindow.Right;
        ++info.srWindow.Bottom;
        ::SetConsoleScreenBufferInfoEx(original_, &info);
    }
    ::SetConsoleCursorInfo(original_, &cursorBefore_);
    ::SetConsoleCP(inputCodePage_);
    ::SetConsoleOutputCP(outputCodePage_);
}

void WindowsConsoleBackend::send(const std::string& utf8) {
    if (utf8.empty()) return;
    Locked lock;
    if (givenBack_) return;
    writeTo(buffer_, wide(utf8));
}

// The window's size and place in the buffer, acted on where it changed: the
// screen drawn anew, or the too-small message.
bool WindowsConsoleBackend::actOnSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer_, &info)) return false;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const bool moved = info.srWindow.Left != windowLeft_ || info.srWindow.Top != windowTop_;
    if (sized_ && columns == columns_ && rows == rows_ && !moved) return false;
    sized_ = true;
    columns_ = columns;
    rows_ = rows;
    windowLeft_ = info.srWindow.Left;
    windowTop_ = info.srWindow.Top;
    fits_ = screenFits(columns_, rows_);
    messageShown_ = false;
    cellsKnown_ = false;
    if (writer_) writer_->setSize(columns_, rows_);
    return true;
}

void WindowsConsoleBackend::clearBuffer() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(buffer_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(buffer_, L' ', cells, {0, 0}, &done);
    ::FillConsoleOutputAttribute(buffer_, consoleAttribute(0x07, nullptr), cells, {0, 0}, &done);
}

void WindowsConsoleBackend::drawTooSmall() {
    const auto lines = wrap(tooSmallMessage(columns_, rows_), std::max(columns_, 1));
    const int shown = std::min(static_cast<int>(lines.size()), rows_);
    const int top = (rows_ - shown) / 2;
    if (vt_) {
        std::string out = "\x1b[0m\x1b[H\x1b[2J";
        for (int i = 0; i < shown; ++i) {
            const auto length = std::min(static_cast<int>(lines[i].size()), columns_);
            out += expandParameters("\x1b[%i%p1%d;%p2%dH", top + i,
                                    std::max(0, (columns_ - length) / 2));
            out.append(lines[i], 0, static_cast<std::size_t>(length));
        }
        send(out + "\x1b[?25l");
        writer_->forget();
    } else {
        Locked lock;
        if (givenBack_) return;
        clearBuffer();
        for (int i = 0; i < shown; ++i) {
            const auto length = std::min(static_cast<int>(lines[i].size()), columns_);
            const std::wstring text = wide(lines[i].substr(0, static_cast<std::size_t>(length)));
            DWORD done = 0;
            const COORD at{static_cast<SHORT>(windowLeft_ + std::max(0, (columns_ - length) / 2)),
                           static_cast<SHORT>(windowTop_ + top + i)};
            ::WriteConsoleOutputCharacterW(buffer_, text.data(), static_cast<DWORD>(text.size()),
                                           at, &done);
        }
        CONSOLE_CURSOR_INFO hidden{25, FALSE};
        ::SetConsoleCursorInfo(buffer_, &hidden);
        cellsKnown_ = false;
    }
    messageShown_ = true;
}

void WindowsConsoleBackend::placeCursor(int column, int row, int shape) {
    CONSOLE_CURSOR_INFO cursor{};
    cursor.dwSize = shape == 1 ? 100 : 25;
    cursor.bVisible = shape != 0;
    ::SetConsoleCursorInfo(buffer_, &cursor);
    if (column < 1 || row <= viewTop_ || row - viewTop_ > rows_) return;
    ::SetConsoleCursorPosition(buffer_, {static_cast<SHORT>(windowLeft_ + column - 1),
                                         static_cast<SHORT>(windowTop_ + row - 1 - viewTop_)});
}

// The cells written with their own attributes, for a console without VT.
void WindowsConsoleBackend::drawCells() {
    Locked lock;
    if (givenBack_) return;
    if (!cellsKnown_) clearBuffer();
    cellsKnown_ = true;
    const int shownRows = std::min(rows_, screenRows - viewTop_);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(screenColumns * shownRows));
    const ScreenTables* looks = monochrome_ ? &*monochrome_ : nullptr;
    for (int row = 0; row < shownRows; ++row) {
        for (int x = 0; x < screenColumns; ++x) {
            const int cell = (row + viewTop_) * screenColumns + x;
            CHAR_INFO& out = cells[static_cast<std::size_t>(row * screenColumns + x)];
            out.Char.UnicodeChar =
                static_cast<WCHAR>(consoleCharacter(wanted_[cell * 2], wanted_.fileText[cell]));
            out.Attributes = consoleAttribute(wanted_[cell * 2 + 1], looks);
        }
    }
    SMALL_RECT region{static_cast<SHORT>(windowLeft_), static_cast<SHORT>(windowTop_),
                      static_cast<SHORT>(windowLeft_ + screenColumns - 1),
                      static_cast<SHORT>(windowTop_ + shownRows - 1)};
    ::WriteConsoleOutputW(buffer_, cells.data(),
                          {static_cast<SHORT>(screenColumns), static_cast<SHORT>(shownRows)},
                          {0, 0}, &region);
    placeCursor(cursorColumn_, cursorRow_, cursorShape_);
}

void WindowsConsoleBackend::draw() {
    if (!fits_) {
        if (!messageShown_) drawTooSmall();
        return;
    }
    messageShown_ = false;
    viewTop_ = viewTopFor(rows_, wanted_, cursorRow_, cursorShape_ != 0);
    if (vt_) {
        send(writer_->update(wanted_, cursorColumn_, cursorRow_, cursorShape_, viewTop_));
    } else {
        drawCells();
    }
}

void WindowsConsoleBackend::present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                                    int cursorShape) {
    if (left_) return;
    wanted_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    cursorShape_ = cursorShape;
    actOnSize();
    draw();
}

// The records of one read, in order. Key records all waiting at once are
// looked at together: a paste is only ever text.
void WindowsConsoleBackend::take(const INPUT_RECORD* records, DWORD count) {
    std::vector<KeyRecord> keys;
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
        keys.push_back({k.bKeyDown != 0, std::max<int>(k.wRepeatCount, 1), k.wVirtualKeyCode,
                        static_cast<char16_t>(k.uChar.UnicodeChar),
                        static_cast<unsigned>(k.dwControlKeyState)});
    }
    const bool pasted = isPaste(keys);
    if (pasted) {
        const std::vector<KeyInput> text = pastedInput(keys);
        keys_.insert(keys_.end(), text.begin(), text.end());
    }
    std::size_t key = 0;
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT) {
            const KeyRecord& k = keys[key++];
            if (pasted) continue;
            // Ctrl-C ends the run as the console's own handling would have.
            if (interrupts_ && isInterrupt(k)) endFromOutside(interruptStatus);
            if (const auto in = keyInputOf(k))
                for (int n = 0; n < k.repeat; ++n) keys_.push_back(*in);
        } else if (record.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
            const MouseRecord mouse{m.dwMousePosition.X, m.dwMousePosition.Y, m.dwButtonState,
                                    m.dwEventFlags};
            const auto pointer = pointerOf(mouse, buttons_, windowLeft_, windowTop_, viewTop_);
            if (!(m.dwEventFlags & mouse::wheeled)) buttons_ = m.dwButtonState;
            if (pointer && fits_) {
                KeyInput in;
                in.kind = KeyInput::Kind::pointer;
                in.pointer = *pointer;
                keys_.push_back(in);
            }
        }
        // A new buffer size shows in the window's, read at each turn.
    }
}

// Waits up to timeoutMs (INFINITE: for ever) for input and takes what came.
void WindowsConsoleBackend::takeInput(DWORD timeoutMs) {
    const DWORD ready = ::WaitForSingleObject(input_, timeoutMs);
    if (ready == WAIT_FAILED) endProgram(1, ExitView::cleared);
    if (ready != WAIT_OBJECT_0) return;
    INPUT_RECORD records[256];
    DWORD count = 0;
    if (!::ReadConsoleInputW(input_, records, 256, &count)) endProgram(1, ExitView::cleared);
    take(records, count);
}

KeyInput WindowsConsoleBackend::nextKey() {
    if (left_) return KeyInput{.kind = KeyInput::Kind::character, .value = keyEscape};
    for (;;) {
        if (actOnSize()) draw();
        if (!keys_.empty()) {
            const KeyInput in = keys_.front();
            keys_.pop_front();
            // Nothing acts unseen while the too-small message shows.
            if (!fits_) continue;
            return in;
        }
        takeInput(INFINITE);
    }
}

void WindowsConsoleBackend::bell() {
    if (left_) return;
    Locked lock;
    if (!givenBack_) writeTo(buffer_, L"\a");
}

void WindowsConsoleBackend::pause(int milliseconds) {
    if (left_) return;
    const ULONGLONG deadline =
        ::GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) break;
        takeInput(static_cast<DWORD>(deadline - now));
        if (actOnSize()) draw();
    }
}

// The console's own buffer as the run leaves it: cleared, as the shell's
// CLS would, or with the top row's text kept below what was there.
void WindowsConsoleBackend::leaveOriginal(const ScreenImage& cells, ExitView view) {
    if (view == ExitView::keepTopRow) {
        std::wstring row;
        int kept = 0;
        for (int x = 0; x < screenColumns; ++x)
            if (!isBlankCell(cells[x * 2])) kept = x + 1;
        for (int x = 0; x < kept; ++x)
            row += static_cast<wchar_t>(consoleCharacter(cells[x * 2], cells.fileText[x]));
        writeTo(original_, row + L"\r\n");
        return;
    }
    clearOriginal();
}

void WindowsConsoleBackend::clearOriginal() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(original_, &info)) return;
    const SMALL_RECT& w = info.srWindow;
    const DWORD width = static_cast<DWORD>(w.Right - w.Left + 1);
    for (SHORT y = w.Top; y <= w.Bottom; ++y) {
        DWORD done = 0;
        ::FillConsoleOutputCharacterW(original_, L' ', width, {w.Left, y}, &done);
        ::FillConsoleOutputAttribute(original_, info.wAttributes, width, {w.Left, y}, &done);
    }
    ::SetConsoleCursorPosition(original_, {w.Left, w.Top});
}

void WindowsConsoleBackend::leave(const ScreenImage& cells, ExitView view) {
    if (!started_ || left_) return;
    left_ = true;
    {
        Locked lock;
        giveBack();
        holder = nullptr;
    }
    ::SetConsoleCtrlHandler(onControl, FALSE);
    leaveOriginal(cells, view);
    ::CloseHandle(buffer_);
    buffer_ = INVALID_HANDLE_VALUE;
}

}  // namespace

std::unique_ptr<Backend> createWindowsConsoleBackend(std::string& error) {
    auto backend = std::make_unique<WindowsConsoleBackend>();
    if (!backend->start(error)) return nullptr;
    return backend;
}
