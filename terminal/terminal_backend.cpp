#include "terminal/terminal_backend.h"

#define NCURSES_WIDECHAR 1

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console/code_page.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_info.h"

namespace {

constexpr int inputFd = 0;
constexpr int outputFd = 1;

// ---------------------------------------------------------------------------
// What the signal handlers use: filled in before they are installed and only
// read afterwards, so a handler never sees it half-written.

struct RestoreData {
    termios shellModes{};
    char text[1024] = {};  // normal cursor, attributes off, leave alternate screen
    std::size_t length = 0;
    bool consoleSpeaker = false;
};
RestoreData restoreData;

volatile sig_atomic_t resizePending = 0;

// Modes the program sets in the terminal while it runs, each with what gives
// it back: sent after curses' set-up and again after a stop, undone on every
// way out (normal end, fatal alert, signals, Ctrl-Z). Each mode appends its
// pair here; "off" runs in the reverse order of "on".
struct TerminalModes {
    std::string on, off;
    void add(const std::string& set, const std::string& reset) {
        on += set;
        off.insert(0, reset);
    }
};

TerminalModes modesFor(const TerminalInfo& info) {
    TerminalModes modes;
    // Alt+digit as Escape and the digit rather than one eight-bit byte:
    // xterm's metaSendsEscape, with its setting before saved and put back.
    if (info.xtermLike) modes.add("\x1b[?1036s\x1b[?1036h", "\x1b[?1036r");
    if (!info.cursorColour.empty() && !info.cursorColourReset.empty())
        modes.add(info.cursorColour, info.cursorColourReset);
    // Pasted text comes bracketed, so it can never press a key.
    if (!info.pasteOn.empty() && !info.pasteOff.empty()) modes.add(info.pasteOn, info.pasteOff);
    // Clicks and the wheel, in the SGR form that has no column limit. Only
    // presses are asked for, so Shift+drag still selects where the terminal
    // offers it.
    if (info.reportsMouse) modes.add("\x1b[?1000h\x1b[?1006h", "\x1b[?1006l\x1b[?1000l");
    return modes;
}

// VARNOSET_MOUSE=0 leaves the mouse to the terminal.
bool mouseWanted() {
    const char* setting = std::getenv("VARNOSET_MOUSE");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

// The progressive keyboard protocol's flags asked for, then the device
// attributes every terminal answers: a terminal that does not know the
// protocol is known by its second answer, with no timeout.
constexpr std::string_view keyboardQuery = "\x1b[?u\x1b[c";
// "Disambiguate escape codes": Escape comes as a sequence of its own.
constexpr std::string_view keyboardPush = "\x1b[>1u", keyboardPop = "\x1b[<u";
// DECRQSS for the cursor style (DECSCUSR), asked before the program sets
// one: the answer is the user's own, given back on the way out. It comes
// before the device attributes, so those tell when there is none.
constexpr std::string_view cursorStyleQuery = "\x1bP$q q\x1b\\";
// The terminal's own style, where it could not say which it had: VTE, kitty,
// foot and xterm.js take 0 as the user's setting.
constexpr std::string_view cursorStyleDefault = "\x1b[0 q";
volatile sig_atomic_t resumePending = 0;

constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A terminal left non-blocking (by another program on it) answers EAGAIN
// when its buffer is full: wait for it to take more, but not for ever, as a
// stopped terminal never will.
void writeAll(const char* text, std::size_t length) {
    int waits = 0;
    while (length > 0) {
        const ssize_t n = ::write(outputFd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < 20) {
            pollfd out{outputFd, POLLOUT, 0};
            ::poll(&out, 1, 100);
            continue;
        }
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write(2), ioctl(2) and tcsetattr(3) only.
void restoreFromSignal() {
#ifdef __linux__
    if (restoreData.consoleSpeaker) ::ioctl(outputFd, KIOCSOUND, 0);
#endif
    writeAll(restoreData.text, restoreData.length);
    ::tcsetattr(outputFd, TCSADRAIN, &restoreData.shellModes);
}

void unblock(int signalNumber) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" void onFatalSignal(int signalNumber) {
    restoreFromSignal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    unblock(signalNumber);
    ::raise(signalNumber);
}

extern "C" void onStop(int) {
    const int savedErrno = errno;
    restoreFromSignal();
    struct sigaction ours {};
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, &ours);
    unblock(SIGTSTP);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    ::sigaction(SIGTSTP, &ours, nullptr);
    resumePending = 1;
    resizePending = 1;  // the size may have changed meanwhile
    errno = savedErrno;
}

extern "C" void onResize(int) {
    resizePending = 1;
}

// Blocks the signals whose handlers write to the terminal while the program
// writes, so their output never lands inside one of its sequences.
class SignalBlock {
  public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : fatalSignals) sigaddset(&set, s);
        sigaddset(&set, SIGTSTP);
        sigaddset(&set, SIGWINCH);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

  private:
    sigset_t old_;
};

// One row short of the screen is still usable: 80x24 is the commonest size
// of all. The view then leaves out row 1 or row 25 (see viewTopFor).
constexpr int fewestRows = screenRows - 1;

std::string tooSmallMessage(int columns, int rows) {
    return "Varnoset needs a terminal of at least " + std::to_string(screenColumns) + "x" +
           std::to_string(fewestRows) + "; this one is " + std::to_string(columns) + "x" +
           std::to_string(rows) +
           ". Please enlarge it. Until then keys do nothing; Ctrl-C ends the run without saving.";
}

// A row that shows nothing: blanks on black.
bool rowIsBlank(const ScreenImage& cells, int row) {
    for (int x = 0; x < screenColumns; ++x) {
        const int at = ((row - 1) * screenColumns + x) * 2;
        const std::uint8_t byte = cells[at];
        if ((byte != 0 && byte != ' ' && byte != 255) || (cells[at + 1] & 0x70) != 0) return false;
    }
    return true;
}

// How many screen rows a terminal of the given height leaves out at the top.
// With 24 rows, row 25 goes unless the user is working there: the cursor
// stands on it, or it holds something while row 1 is empty (the install
// wizard's help row). Row 1 carries the alerts and the top of most windows.
int viewTopFor(int terminalRows, const ScreenImage& cells, int cursorRow, bool cursorShown) {
    if (terminalRows >= screenRows) return 0;
    if (cursorShown && cursorRow == screenRows) return 1;
    if (cursorShown && cursorRow == 1) return 0;
    return rowIsBlank(cells, 1) && !rowIsBlank(cells, screenRows) ? 1 : 0;
}

// Word-wraps text into lines of at most width characters.
std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------

class TerminalBackend final : public Backend {
  public:
    bool start(std::string& error);
    ~TerminalBackend() override;

    void present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                 int cursorShape) override;
    int nextKey() override;
    void bell() override;
    void tone(int hertz) override;
    void silence() override;
    void pause(int milliseconds) override;
    void leave(const ScreenImage& cells, ExitView view) override;

  private:
    void keepStrings(const TerminalInfo& info, std::string_view term);
    bool startCurses(const char* term, std::string& error);
    void setProgramModes();
    void startWriter(TerminalInfo& info);
    void installHandlers();
    void restoreHandlers();
    void feedTerminfoKeys(const TerminalInfo& info);
    void actOnSignals();
    void draw();
    void drawTooSmall();
    void send(const std::string& bytes);
    // The modes undone, the cursor shown, attributes and colours off.
    std::string resetText() const { return cursorStyleBack_ + modes_.off + plainLook_; }
    std::string modesOn() const { return modes_.on + cursorStyleSet_; }
    void setRestoreText();
    void settleCursorStyle();
    void enableKeyboardProtocol();
    bool actOnControl(int key);
    void takeInput(int timeoutMs);
    int onScreen(int pointer) const;
    [[noreturn]] void hangUp();

    SCREEN* screen_ = nullptr;
    bool started_ = false;
    bool left_ = false;
    bool utf8_ = false;
    bool alternateScreen_ = false;
    std::string clearScreen_;
    std::string enterScreen_;     // back from a stop: the alternate screen again
    std::string scrollRegion_;    // csr, reset on the way back from a stop
    std::string plainLook_;       // normal cursor, attributes and colours off
    std::string plainColours_;    // attributes and colours off
    std::string cursorPosition_;  // cup
    std::string cursorInvisible_;
    std::string bell_;
    std::string leaveScreen_;  // the end of the restore text
    bool keyboardProtocol_ = false;
    // The field cursor's style as set while the program runs, and what gives
    // the user's back; both empty where the program sets none.
    std::string cursorStyleSet_, cursorStyleBack_;
    std::string fieldCursorStyle_;    // DECSCUSR for the field, from Ss or the answer
    bool cursorStyleSettled_ = true;  // the answer is in, or none was asked
    int viewTop_ = 0;                 // screen rows the terminal's top leaves out
    termios programModes_{};
    TerminalModes modes_;

    // Draws every picture: curses only sets the terminal up and gives it back,
    // and never refreshes, so nothing else writes over what the writer keeps.
    std::optional<ScreenWriter> writer_;
    ScreenImage wanted_{};
    int columns_ = screenColumns, rows_ = screenRows;
    bool fits_ = true;
    bool messageShown_ = false;  // the too-small message is on the terminal
    bool drawnOnce_ = false;     // the size has been acted on since start
    int cursorColumn_ = 1, cursorRow_ = 1, cursorShape_ = 2;

    KeyDecoder decoder_;
    long idleCarryMicroseconds_ = 0;

    struct sigaction oldActions_[NSIG] = {};
    std::vector<int> handled_;
};

// TERM, or null with the reason in error where there is no terminal to use.
const char* terminalName(std::string& error) {
    if (!::isatty(inputFd)) {
        error = "standard input is not a terminal";
        return nullptr;
    }
    if (!::isatty(outputFd)) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set";
        return nullptr;
    }
    return term;
}

bool TerminalBackend::start(std::string& error) {
    const char* term = terminalName(error);
    if (term == nullptr) return false;
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    TerminalInfo info;
    if (!readTerminalInfo(term, outputFd, info, error)) return false;
    if (::tcgetattr(outputFd, &restoreData.shellModes) != 0) {
        error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return false;
    }
    info.reportsMouse = info.reportsMouse && mouseWanted();
    keepStrings(info, term);
    if (!startCurses(term, error)) return false;
    setProgramModes();
    startWriter(info);
    // The first present draws the whole screen, at the size found then.
    resizePending = 1;
    return true;
}

// What the backend writes itself, and what the signal handlers give back.
void TerminalBackend::keepStrings(const TerminalInfo& info, std::string_view term) {
    alternateScreen_ = !info.leaveAlternateScreen.empty();
    clearScreen_ = info.clearScreen;
    enterScreen_ = info.enterAlternateScreen;
    scrollRegion_ = info.scrollRegion;
    plainColours_ = info.attributesOff + info.originalColours;
    plainLook_ = info.cursorNormal + plainColours_;
    cursorPosition_ = info.strings.cup;
    cursorInvisible_ = info.strings.civis;
    bell_ = info.alert;
    modes_ = modesFor(info);
    cursorStyleSet_ = info.cursorStyle;
    if (!cursorStyleSet_.empty()) cursorStyleBack_ = cursorStyleDefault;
    fieldCursorStyle_ = info.cursorStyle.empty() ? "\x1b[4 q" : info.cursorStyle;
    cursorStyleSettled_ = !info.asksCursorStyle;
    // Without an alternate screen the picture would stay behind.
    leaveScreen_ = alternateScreen_ ? info.leaveAlternateScreen : info.clearScreen;
    setRestoreText();
#ifdef __linux__
    restoreData.consoleSpeaker = term.starts_with("linux") && ::ioctl(outputFd, KIOCSOUND, 0) == 0;
#else
    (void)term;
#endif
}

// Curses sets the terminal up; then the questions and the modes go out.
bool TerminalBackend::startCurses(const char* term, std::string& error) {
    // Ours go in first: curses only installs its own where none is set.
    installHandlers();
    use_env(TRUE);
    use_tioctl(TRUE);
    // Sends the set-up strings (alternate screen, scroll region, reset) at once.
    screen_ = newterm(term, stdout, stdin);
    if (screen_ == nullptr) {
        restoreHandlers();
        error = std::string("cannot start curses on terminal type '") + term + "'";
        return false;
    }
    set_term(screen_);
    started_ = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Also sends what curses' set-up left in its buffer: the alternate screen
    // comes first, so the cursor style set next belongs to it (libvterm keeps
    // the style per screen with mode 1049).
    keypad(stdscr, FALSE);
    send((cursorStyleSettled_ ? std::string() : std::string(cursorStyleQuery)) + modesOn() +
         std::string(keyboardQuery));
    decoder_.awaitReplies();
    return true;
}

// Eight-bit input for UTF-8, and no XON/XOFF: Ctrl-S would seem to hang.
// No newline translation on output: the writer moves down with cud1, which
// is a line feed on most terminals.
void TerminalBackend::setProgramModes() {
    termios modes{};
    if (::tcgetattr(outputFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON);
        modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
        modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        ::tcsetattr(outputFd, TCSADRAIN, &modes);
        def_prog_mode();
    }
    ::tcgetattr(outputFd, &programModes_);
}

// The screen writer and the key decoder, for this terminal as it is now set.
void TerminalBackend::startWriter(TerminalInfo& info) {
    // Where the translation stayed on, a line feed also returns to the left edge.
    if ((programModes_.c_oflag & OPOST) && (programModes_.c_oflag & ONLCR) &&
        info.strings.cud1 == "\n")
        info.strings.cud1.clear();
    info.strings.utf8 = utf8_;
    info.strings.glyphWidth = [](char32_t c) { return ::wcwidth(static_cast<wchar_t>(c)); };
    writer_.emplace(info.strings);
    decoder_.setEscapeDelay(KeyDecoder::escapeDelayFrom(std::getenv("ESCDELAY")));
    decoder_.setMouseReports(info.reportsMouse);
    feedTerminfoKeys(info);
}

TerminalBackend::~TerminalBackend() {
    if (started_ && !left_) leave(wanted_, ExitView::cleared);
}

void TerminalBackend::installHandlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal must wake poll() so the loop acts on it.
    action.sa_flags = 0;
    auto install = [&](int signalNumber, void (*handler)(int)) {
        struct sigaction old {};
        ::sigaction(signalNumber, nullptr, &old);
        // Ignored on purpose by whoever started us (nohup, a background job).
        if (old.sa_handler == SIG_IGN) return;
        action.sa_handler = handler;
        ::sigaction(signalNumber, &action, &oldActions_[signalNumber]);
        handled_.push_back(signalNumber);
    };
    for (const int s : fatalSignals) install(s, onFatalSignal);
    install(SIGTSTP, onStop);
    install(SIGWINCH, onResize);
}

void TerminalBackend::restoreHandlers() {
    for (const int s : handled_) ::sigaction(s, &oldActions_[s], nullptr);
    handled_.clear();
}

void TerminalBackend::feedTerminfoKeys(const TerminalInfo& info) {
    for (const auto& key : info.keys) decoder_.addSequence(key.bytes, key.key);
}

void TerminalBackend::send(const std::string& bytes) {
    if (bytes.empty()) return;
    SignalBlock block;
    writeAll(bytes.data(), bytes.size());
}

// What the signal handlers write: every mode's reset, the plain look, and
// the way off the screen. Rewritten only before the handlers are installed
// or with their signals blocked.
void TerminalBackend::setRestoreText() {
    const std::string restore = resetText() + leaveScreen_;
    restoreData.length = std::min(restore.size(), sizeof restoreData.text);
    std::memcpy(restoreData.text, restore.data(), restoreData.length);
}

// The terminal said it speaks the protocol: from now on it is one of the
// modes, pushed after a stop and popped on every way out.
void TerminalBackend::enableKeyboardProtocol() {
    {
        SignalBlock block;
        modes_.add(std::string(keyboardPush), std::string(keyboardPop));
        setRestoreText();
        writeAll(keyboardPush.data(), keyboardPush.size());
    }
    keyboardProtocol_ = true;
    decoder_.setUnambiguousEscape(true);
}

// The device attributes came, after the cursor style if the terminal had one
// to report: that style is given back on the way out. A terminal that
// reports one takes DECSCUSR, so the field's style is set there even where
// the description has no Ss (kitty).
void TerminalBackend::settleCursorStyle() {
    cursorStyleSettled_ = true;
    const int reported = decoder_.cursorStyleAnswer();
    SignalBlock block;
    if (reported != KeyDecoder::unanswered) {
        cursorStyleBack_ = "\x1b[" + std::to_string(reported) + " q";
        if (cursorStyleSet_.empty()) {
            cursorStyleSet_ = fieldCursorStyle_;
            writeAll(cursorStyleSet_.data(), cursorStyleSet_.size());
        }
    }
    setRestoreText();
}

// Under the protocol the terminal sends Ctrl-C, Ctrl-\ and Ctrl-Z as
// sequences, which the line discipline never sees: they get the meaning it
// would have given them. True when the key was one of them.
bool TerminalBackend::actOnControl(int key) {
    if (!keyboardProtocol_ || !(programModes_.c_lflag & ISIG)) return false;
    const std::pair<int, int> signalKeys[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
    for (const auto& [index, signalNumber] : signalKeys) {
        const cc_t c = programModes_.c_cc[index];
        if (c == _POSIX_VDISABLE || key != c) continue;
        ::raise(signalNumber);
        return true;
    }
    return false;
}

// A mouse report on the terminal's cells as one on the program's screen, or
// 0 where no screen cell is shown.
int TerminalBackend::onScreen(int pointer) const {
    const PointerEvent event = pointerEventOf(pointer);
    const int row = event.row + viewTop_;
    if (event.column > screenColumns || row > screenRows) return 0;
    return pointerCode(event.kind, event.column, row);
}

void TerminalBackend::drawTooSmall() {
    std::string out = plainColours_ + clearScreen_;
    const auto lines = wrap(tooSmallMessage(columns_, rows_), std::max(columns_, 1));
    const int shown = std::min(static_cast<int>(lines.size()), rows_);
    const int top = (rows_ - shown) / 2;
    for (int i = 0; i < shown; ++i) {
        const auto length = std::min(static_cast<int>(lines[i].size()), columns_);
        out += expandCapability(cursorPosition_, top + i, std::max(0, (columns_ - length) / 2));
        out.append(lines[i], 0, static_cast<std::size_t>(length));
    }
    out += cursorInvisible_;
    send(out);
    // The writer's picture is gone: it repaints once the terminal fits again.
    writer_->forget();
    messageShown_ = true;
}

void TerminalBackend::draw() {
    if (!fits_) {
        if (!messageShown_) drawTooSmall();
        return;
    }
    messageShown_ = false;
    viewTop_ = viewTopFor(rows_, wanted_, cursorRow_, cursorShape_ != 0);
    send(writer_->update(wanted_, cursorColumn_, cursorRow_, cursorShape_, viewTop_));
}

void TerminalBackend::actOnSignals() {
    const bool resumed = resumePending != 0;
    const bool resized = resizePending != 0;
    if (!resumed && !resized) return;
    resumePending = 0;
    resizePending = 0;
    const int oldColumns = columns_, oldRows = rows_;
    winsize size{};
    if (::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
        // Curses puts the cursor on the last row when it gives the terminal back.
        if (rows_ != LINES || columns_ != COLS) resize_term(rows_, columns_);
    }
    if (resumed) {
        // The stop handler gave the terminal back: take it again, undo what
        // the shell or another program may have left set, and repaint.
        ::tcsetattr(outputFd, TCSADRAIN, &programModes_);
        std::string again = enterScreen_ + modesOn();
        if (!scrollRegion_.empty()) again += expandCapability(scrollRegion_, 0, rows_ - 1);
        send(again);
    }
    // A resize signal that leaves the size as it was changes nothing on the
    // terminal: the picture stays, and nothing is sent. The first one, from
    // start, draws.
    if (!resumed && drawnOnce_ && columns_ == oldColumns && rows_ == oldRows) return;
    drawnOnce_ = true;
    // Whatever the terminal made of its old picture, it is drawn anew.
    fits_ = columns_ >= screenColumns && rows_ >= fewestRows;
    writer_->setSize(columns_, rows_);
    messageShown_ = false;
    draw();
}

void TerminalBackend::present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                              int cursorShape) {
    if (left_) return;
    wanted_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    cursorShape_ = cursorShape;
    actOnSignals();
    draw();
}

void TerminalBackend::hangUp() {
    // The terminal is gone: end as a hang-up would, and if that signal is
    // ignored, end the run anyway rather than spin on end-of-file.
    ::raise(SIGHUP);
    endProgram(1, ExitView::cleared);
}

int TerminalBackend::nextKey() {
    if (left_) return keyEscape;
    for (;;) {
        actOnSignals();
        if (decoder_.hasKey()) {
            int key = decoder_.takeKey();
            if (isPointer(key)) key = onScreen(key);
            if (key == 0 || actOnControl(key)) continue;
            // Nothing acts unseen while the too-small message shows.
            if (!fits_) continue;
            return key;
        }
        takeInput(decoder_.msUntilSettled());
    }
}

// Waits up to timeoutMs (-1: for ever) for input and feeds it to the decoder,
// with the time that passed before it.
void TerminalBackend::takeInput(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    pollfd input{inputFd, POLLIN, 0};
    const auto before = Clock::now();
    const int ready = ::poll(&input, 1, timeoutMs);
    const int pollError = errno;
    idleCarryMicroseconds_ +=
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
    decoder_.elapse(static_cast<int>(std::min(idleCarryMicroseconds_ / 1000, 1000000L)));
    idleCarryMicroseconds_ %= 1000;
    if (ready < 0) {
        if (pollError == EINTR) return;
        hangUp();
    }
    if (ready == 0) return;
    if (input.revents & POLLIN) {
        unsigned char buffer[256];
        const ssize_t n = ::read(inputFd, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
            idleCarryMicroseconds_ = 0;
            // Bytes of this read were sent before the terminal could see
            // a push: only those read after it are in the protocol.
            if (!keyboardProtocol_ && decoder_.keyboardProtocolAnswer() == 1)
                enableKeyboardProtocol();
            if (!cursorStyleSettled_ && decoder_.keyboardProtocolAnswer() != KeyDecoder::unanswered)
                settleCursorStyle();
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        hangUp();
    }
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
}

void TerminalBackend::bell() {
    if (left_) return;
    send(bell_);
}

void TerminalBackend::tone(int hertz) {
#ifdef __linux__
    // The PC speaker's timer runs at 1193180 Hz; the ioctl takes a divisor.
    if (restoreData.consoleSpeaker && hertz > 0) ::ioctl(outputFd, KIOCSOUND, 1193180 / hertz);
#else
    (void)hertz;
#endif
}

void TerminalBackend::silence() {
#ifdef __linux__
    if (restoreData.consoleSpeaker) ::ioctl(outputFd, KIOCSOUND, 0);
#endif
}

void TerminalBackend::pause(int milliseconds) {
    if (left_) return;
    actOnSignals();
    // Reads what comes meanwhile, with its timing, so that keys typed apart
    // during the splash's sweep stay apart; they wait in the decoder.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        const int settle = decoder_.msUntilSettled();
        takeInput(settle >= 0 ? std::min(settle, static_cast<int>(left)) : static_cast<int>(left));
        actOnSignals();
    }
}

void TerminalBackend::leave(const ScreenImage& cells, ExitView view) {
    if (!started_ || left_) return;
    left_ = true;
    silence();
    {
        SignalBlock block;
        // Curses never drew, so it would not know to show the cursor or to
        // turn the colours off before it gives the terminal back.
        const std::string plain = resetText();
        writeAll(plain.data(), plain.size());
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        std::fflush(stdout);
        ::tcsetattr(outputFd, TCSADRAIN, &restoreData.shellModes);
        restoreHandlers();

        std::string after;
        if (view == ExitView::cleared || !alternateScreen_) after = clearScreen_;
        if (view == ExitView::keepTopRow) {
            std::string row;
            int kept = 0;
            for (int x = 0; x < screenColumns; ++x) {
                const std::uint8_t byte = cells[x * 2];
                if (byte != 0 && byte != ' ' && byte != 255) kept = x + 1;
            }
            for (int x = 0; x < kept; ++x) {
                const std::uint8_t byte = cells[x * 2];
                if (utf8_) {
                    row += cellUtf8(byte, cells.fileText[x]);
                } else {
                    row += asciiGlyph(byte);
                }
            }
            after += row + "\n";
        }
        writeAll(after.data(), after.size());
    }
}

}  // namespace

std::unique_ptr<Backend> createTerminalBackend(std::string& error) {
    auto backend = std::make_unique<TerminalBackend>();
    if (!backend->start(error)) return nullptr;
    return backend;
}
