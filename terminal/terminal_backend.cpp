#include "terminal/terminal_backend.h"

#define NCURSES_WIDECHAR 1

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <optional>
#include <vector>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console/code_page.h"
#include "console/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_fit.h"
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
    char text[1024] = {};  // modes off, the plain look, leave the alternate screen
    std::size_t length = 0;
    bool consoleSpeaker = false;
};
RestoreData restoreData;

// The decoder's repliesOwed() as the handlers see it: the answers to the
// start-up questions have not all been read (the device attributes, asked
// last, have not come). A handler that waited for them clears it.
volatile sig_atomic_t repliesOwed = 0;

// What was read while waiting for those answers on the way to a stop: the
// answers and any key typed meanwhile, for the decoder once the run goes on.
// Written by the stop handler, taken with its signal blocked.
struct HeldInput {
    unsigned char bytes[512] = {};
    std::size_t length = 0;
};
HeldInput heldInput;

// The terminal took no output for the whole bound of a restore: nothing more
// is written to it, so no later byte lands while the mode resets did not.
volatile sig_atomic_t terminalStalled = 0;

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
// The cursor colour asked for in the same way (OSC 12), and the form that
// sets the answer back.
constexpr std::string_view cursorColourQuery = "\x1b]12;?\x07";
std::string cursorColourSetting(const std::string& colour) {
    return "\x1b]12;" + colour + "\x07";
}
volatile sig_atomic_t resumePending = 0;

constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Milliseconds on the monotonic clock (clock_gettime is async-signal-safe).
long long nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A terminal left non-blocking (by another program on it) answers EAGAIN
// while it takes no more: a write waits for it in poll, but only so long, as
// a stopped reader may never come back. The whole restore shares one wait;
// a picture gets a shorter one.
constexpr int restoreWaitMs = 5000;
constexpr int drawWaitMs = 2000;
static_assert(restoreWaitMs == 5000, "noteStalled's message names the wait");

enum class Written { whole, timedOut, failed };

Written writeBefore(const char* text, std::size_t length, long long deadline) {
    while (length > 0) {
        const ssize_t n = ::write(outputFd, text, length);
        if (n > 0) {
            text += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Written::failed;
        const long long left = deadline - nowMs();
        if (left <= 0) return Written::timedOut;
        pollfd out{outputFd, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left));
    }
    return Written::whole;
}

// The restore could not be written: the program ends (or stops) without
// writing more, and says why on standard error, which may well be that same
// terminal, so it is tried once and only where it takes the text at once.
void noteStalled() {
    if (terminalStalled) return;
    terminalStalled = 1;
    constexpr char message[] =
        "varnoset: the terminal took no output for 5 seconds, so its modes were not given back "
        "(the command reset restores them)\n";
    pollfd error{2, POLLOUT, 0};
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT))
        if (::write(2, message, sizeof message - 1) < 0) return;
}

// Writes restore text within the restore's wait; false when it did not all
// go out. Once one has stalled, nothing more is written.
bool writeRestore(const char* text, std::size_t length, long long deadline) {
    if (terminalStalled) return false;
    const Written written = writeBefore(text, length, deadline);
    if (written == Written::timedOut) noteStalled();
    return written == Written::whole;
}

// Whether the terminal is the program's to use: it is in the terminal's
// foreground process group, or that cannot be told (the terminal is gone or
// is not the controlling one). Async-signal-safe.
bool inForeground() {
    const pid_t group = ::tcgetpgrp(outputFd);
    return group < 0 || group == ::getpgrp();
}

// How long a way out waits for the answers to the start-up questions that
// have not come, so they are not left for the shell to read as typed text.
constexpr int replyWaitMs = 300;

// One step through the device attributes' answer, Escape [ ? parameters c:
// the state after byte, 4 once it is whole.
int attributesAnswerStep(int state, unsigned char byte) {
    if (byte == 0x1b) return 1;
    if (state == 1) return byte == '[' ? 2 : 0;
    if (state == 2) return byte == '?' ? 3 : 0;
    if (state == 3 && byte == 'c') return 4;
    return state == 3 && byte >= '0' && byte <= ';' ? 3 : 0;
}

// Reads the answers still owed into heldInput, up to the device attributes
// that end them or for replyWaitMs at most. A byte at a time, so nothing
// after them is taken: what the user types after a stop is the shell's.
// Async-signal-safe.
void readOwedReplies() {
    if (!repliesOwed) return;
    repliesOwed = 0;
    const long long deadline = nowMs() + replyWaitMs;
    int state = 0;
    while (state != 4 && heldInput.length < sizeof heldInput.bytes) {
        const long long left = deadline - nowMs();
        if (left <= 0) return;
        pollfd input{inputFd, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(input.revents & POLLIN)) return;
        unsigned char byte = 0;
        const ssize_t n = ::read(inputFd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        heldInput.bytes[heldInput.length++] = byte;
        state = attributesAnswerStep(state, byte);
    }
}

// Async-signal-safe: write(2), poll(2), ioctl(2) and tcsetattr(3) only.
void restoreFromSignal() {
#ifdef __linux__
    if (restoreData.consoleSpeaker) ::ioctl(outputFd, KIOCSOUND, 0);
#endif
    const bool whole = writeRestore(restoreData.text, restoreData.length, nowMs() + restoreWaitMs);
    // Draining output that never goes would wait for ever.
    ::tcsetattr(outputFd, whole ? TCSADRAIN : TCSANOW, &restoreData.shellModes);
}

void unblock(int signalNumber) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" void onFatalSignal(int signalNumber) {
    // In the background (ended while stopped: kill %1) the terminal is the
    // shell's, its modes given back at the stop; writing to it or setting its
    // modes from there would stop the program again rather than end it.
    if (inForeground()) {
        readOwedReplies();
        restoreFromSignal();
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    unblock(signalNumber);
    ::raise(signalNumber);
}

extern "C" void onStop(int) {
    const int savedErrno = errno;
    if (inForeground()) {
        readOwedReplies();
        restoreFromSignal();
    }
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

// ---------------------------------------------------------------------------

class TerminalBackend final : public Backend {
  public:
    bool start(std::string& error);
    ~TerminalBackend() override;

    void present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                 int cursorShape) override;
    KeyInput nextKey() override;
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
    // The modes undone, the cursor shown, attributes and colours off, then
    // the user's cursor colour and style back: after the normal-cursor
    // string, whose CSI ? 12 l (xterm's) would take the blink out of the
    // style, and before leaving the alternate screen, where libvterm keeps a
    // style of its own.
    std::string resetText() const {
        return modes_.off + plainLook_ + cursorColourBack_ + cursorStyleBack_;
    }
    std::string modesOn() const { return modes_.on + cursorColourSet_ + cursorStyleSet_; }
    void setRestoreText();
    void takeInput(int timeoutMs);
    void feedInput(const unsigned char* bytes, std::size_t length);
    void takeKeys();
    void takeHeldInput();
    void settleAnswers();
    void enableKeyboardProtocol();
    bool actOnControl(const KeyInput& key);
    bool onScreen(PointerEvent& pointer) const;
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
    std::string fieldCursorStyle_;  // DECSCUSR for the field, from Ss or the answer
    bool asksCursorStyle_ = false;
    // The field cursor's colour and what gives the user's back (the answer,
    // or Cr where the terminal gave none); both empty where none is set.
    std::string cursorColourSet_, cursorColourBack_;
    bool answersSettled_ = false;  // the device attributes, asked last, came
    int viewTop_ = 0;              // screen rows the terminal's top leaves out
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
    // Keys decoded and not yet taken: the stty characters among them were
    // acted on as they came, during a pause too.
    std::deque<KeyInput> keys_;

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
    asksCursorStyle_ = info.asksCursorStyle;
    if (!info.cursorColour.empty() && !info.cursorColourReset.empty()) {
        cursorColourSet_ = info.cursorColour;
        cursorColourBack_ = info.cursorColourReset;
    }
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
    // The user's cursor style and colour are asked for before they are set.
    // Their answers, like the keyboard protocol's, come before the device
    // attributes' (asked last), so all are owed until those are in.
    std::string questions;
    if (asksCursorStyle_) questions += cursorStyleQuery;
    if (!cursorColourSet_.empty()) questions += cursorColourQuery;
    decoder_.awaitReplies();
    repliesOwed = 1;
    send(questions + modesOn() + std::string(keyboardQuery));
    return true;
}

// Eight-bit input for UTF-8, and no XON/XOFF: Ctrl-S would seem to hang.
// No newline translation on output: the writer moves down with cud1, which
// is a line feed on most terminals. No signals from the line discipline: it
// would make a pasted Ctrl-C one, before the paste could be read; the
// program reads the interrupt, quit and suspend characters itself.
void TerminalBackend::setProgramModes() {
    termios modes{};
    if (::tcgetattr(outputFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON);
        modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
        modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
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
    // What the terminal shows is unsure after a write cut short.
    if (writeBefore(bytes.data(), bytes.size(), nowMs() + drawWaitMs) != Written::whole && writer_)
        writer_->forget();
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
        send(std::string(keyboardPush));
    }
    keyboardProtocol_ = true;
    decoder_.setUnambiguousEscape(true);
}

// Bytes from the terminal, for the decoder. Those of one read were sent
// before the terminal could see a push: only those read after it are in the
// protocol.
void TerminalBackend::feedInput(const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) decoder_.feed(bytes[i]);
    repliesOwed = decoder_.repliesOwed() ? 1 : 0;
    if (!answersSettled_ && decoder_.keyboardProtocolAnswer() != KeyDecoder::unanswered)
        settleAnswers();
}

// What a stop read while it waited for the answers, in the order it came.
void TerminalBackend::takeHeldInput() {
    HeldInput held;
    {
        SignalBlock block;
        held = heldInput;
        heldInput.length = 0;
    }
    feedInput(held.bytes, held.length);
    takeKeys();
}

// The device attributes came, after every other answer the terminal had:
// the keyboard protocol, and the user's cursor style and colour, given back
// on the way out. A terminal that reports a style takes DECSCUSR, so the
// field's style is set there even where the description has no Ss (kitty).
void TerminalBackend::settleAnswers() {
    answersSettled_ = true;
    if (decoder_.keyboardProtocolAnswer() == 1) enableKeyboardProtocol();
    SignalBlock block;
    if (const int reported = decoder_.cursorStyleAnswer(); reported != KeyDecoder::unanswered) {
        cursorStyleBack_ = "\x1b[" + std::to_string(reported) + " q";
        if (cursorStyleSet_.empty()) {
            cursorStyleSet_ = fieldCursorStyle_;
            send(cursorStyleSet_);
        }
    }
    // Where the terminal said its colour, that is set back rather than its
    // default (Cr), which may not be what the user had.
    if (const std::string& colour = decoder_.cursorColourAnswer();
        !cursorColourSet_.empty() && !colour.empty())
        cursorColourBack_ = cursorColourSetting(colour);
    setRestoreText();
}

// Ctrl-C, Ctrl-\ and Ctrl-Z as the terminal's settings name them (stty's
// intr, quit and susp), read as keys since the line discipline makes no
// signals: they get the meaning it would have given them, for the whole
// process group as it would, where the shell had that on. A pasted one
// never comes here, nor one the settings disable. True when the key was one.
bool TerminalBackend::actOnControl(const KeyInput& key) {
    if (key.kind != KeyInput::Kind::character) return false;
    if (!(restoreData.shellModes.c_lflag & ISIG)) return false;
    const std::pair<int, int> signalKeys[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
    for (const auto& [index, signalNumber] : signalKeys) {
        const cc_t c = programModes_.c_cc[index];
        if (c == _POSIX_VDISABLE || key.value != c) continue;
        ::kill(0, signalNumber);
        return true;
    }
    return false;
}

// A mouse report on the terminal's cells made one on the program's screen;
// false where no screen cell is shown.
bool TerminalBackend::onScreen(PointerEvent& pointer) const {
    pointer.row += viewTop_;
    return pointer.column <= screenColumns && pointer.row <= screenRows;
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

// Back from a stop outside the terminal's foreground (bg): nothing is drawn
// or read until the program is in it again. It stops itself, as a read
// from the background would stop it; where such a stop is discarded (an
// orphaned process group) it looks again now and then.
void waitForForeground() {
    while (!inForeground()) {
        ::raise(SIGTTIN);
        if (!inForeground()) ::poll(nullptr, 0, 200);
    }
}

void TerminalBackend::actOnSignals() {
    const bool resumed = resumePending != 0;
    const bool resized = resizePending != 0;
    if (!resumed && !resized) return;
    if (resumed) waitForForeground();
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
        terminalStalled = 0;
        ::tcsetattr(outputFd, TCSADRAIN, &programModes_);
        std::string again = enterScreen_ + modesOn();
        if (!scrollRegion_.empty()) again += expandCapability(scrollRegion_, 0, rows_ - 1);
        send(again);
        takeHeldInput();
    }
    // A resize signal that leaves the size as it was changes nothing on the
    // terminal: the picture stays, and nothing is sent. The first one, from
    // start, draws.
    if (!resumed && drawnOnce_ && columns_ == oldColumns && rows_ == oldRows) return;
    drawnOnce_ = true;
    // Whatever the terminal made of its old picture, it is drawn anew.
    fits_ = screenFits(columns_, rows_);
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

KeyInput TerminalBackend::nextKey() {
    if (left_) return {.value = keyEscape};
    for (;;) {
        actOnSignals();
        if (!keys_.empty()) {
            KeyInput key = keys_.front();
            keys_.pop_front();
            if (key.kind == KeyInput::Kind::pointer && !onScreen(key.pointer)) continue;
            // Nothing acts unseen while the too-small message shows.
            if (!fits_) continue;
            return key;
        }
        takeInput(decoder_.msUntilSettled());
    }
}

// Waits up to timeoutMs (-1: for ever) for input and feeds it to the decoder,
// with the time that passed before it; then takes the keys it made, acting
// at once on the stty characters among them.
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
    if (ready < 0 && pollError != EINTR) hangUp();
    if (ready > 0 && (input.revents & POLLIN)) {
        unsigned char buffer[256];
        const ssize_t n = ::read(inputFd, buffer, sizeof buffer);
        if (n > 0) {
            feedInput(buffer, static_cast<std::size_t>(n));
            idleCarryMicroseconds_ = 0;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hangUp();
        }
    } else if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        hangUp();
    }
    takeKeys();
}

// The decoder's keys, in order, for nextKey; the stty characters among them
// are acted on here, so one typed during a pause is not left waiting.
void TerminalBackend::takeKeys() {
    while (decoder_.hasKey()) {
        const KeyInput key = decoder_.takeKey();
        if (!actOnControl(key)) keys_.push_back(key);
    }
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
    // during the splash's sweep stay apart; they wait for nextKey, but for
    // the stty characters, which act at once.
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
    SignalBlock block;
    readOwedReplies();
    // Curses never drew and is left without its own end: that would write
    // the same again, and wait for a terminal that takes nothing without end.
    // The restore is written here, under one wait for the whole of it.
    const long long deadline = nowMs() + restoreWaitMs;
    const std::string off = resetText() + (alternateScreen_ ? leaveScreen_ : std::string());
    const bool whole = writeRestore(off.data(), off.size(), deadline);
    delscreen(screen_);
    screen_ = nullptr;
    ::tcsetattr(outputFd, whole ? TCSADRAIN : TCSANOW, &restoreData.shellModes);
    restoreHandlers();
    if (!whole) return;

    std::string after;
    if (view == ExitView::cleared || !alternateScreen_) after = clearScreen_;
    if (view == ExitView::keepTopRow) {
        std::string row;
        int kept = 0;
        for (int x = 0; x < screenColumns; ++x) {
            const std::uint8_t byte = cells[x * 2];
            if (!isBlankCell(byte)) kept = x + 1;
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
    writeRestore(after.data(), after.size(), deadline);
}

}  // namespace

std::unique_ptr<Backend> createTerminalBackend(std::string& error) {
    auto backend = std::make_unique<TerminalBackend>();
    if (!backend->start(error)) return nullptr;
    return backend;
}
