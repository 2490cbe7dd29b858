#include "console/terminal_backend.h"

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
#include <map>
#include <optional>
#include <vector>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_info.h"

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
volatile sig_atomic_t resumePending = 0;

constexpr int fatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(outputFd, text, length);
        if (n < 0 && errno == EINTR) continue;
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

// Blocks the signals whose handlers write to the terminal while curses is
// writing, so their output never lands inside one of its sequences.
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
// Glyphs for a terminal whose locale is not UTF-8.

// ASCII look-alikes for every byte.
constexpr char asciiGlyphs[257] =
    " oov+**.#o#mfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8oen=+><()/~o..vn2# ";
static_assert(sizeof asciiGlyphs == 257);

// The VT100 line-drawing character (acsc letter) for a byte, or 0.
char acsLetter(std::uint8_t byte) {
    // Bytes 176 to 223: shades, single and double box lines, blocks.
    constexpr char boxes[] = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
    if (byte >= 176 && byte <= 223) return boxes[byte - 176];
    // Bullets, arrows and symbols the VT100 set also has.
    constexpr struct {
        std::uint8_t byte;
        char letter;
    } symbols[] = {
        {4, '`'},   {7, '~'},   {249, '~'}, {250, '~'}, {16, '+'},  {26, '+'},  {17, ','},
        {27, ','},  {24, '-'},  {30, '-'},  {25, '.'},  {31, '.'},  {156, '}'}, {227, '{'},
        {241, 'g'}, {242, 'z'}, {243, 'y'}, {248, 'f'}, {254, '0'},
    };
    for (const auto& symbol : symbols)
        if (symbol.byte == byte) return symbol.letter;
    return 0;
}

// DOS colour numbers to ANSI: DOS puts blue at 1 and red at 4, ANSI the
// other way round; likewise cyan and brown (yellow).
constexpr short ansiColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// One row short of the screen is still usable: 80x24 is the commonest size
// of all. The view then leaves out row 1 or row 25 (see viewTopFor).
constexpr int fewestRows = screenRows - 1;

std::string tooSmallMessage(int columns, int rows) {
    return "Varnoset needs a terminal of at least " + std::to_string(screenColumns) + "x" +
           std::to_string(fewestRows) + "; this one is " + std::to_string(columns) + "x" +
           std::to_string(rows) + ". Please enlarge it.";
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
    struct Look {
        attr_t attributes;
        short pair;
    };

    void installHandlers();
    void restoreHandlers();
    void buildGlyphs();
    void feedTerminfoKeys(const TerminalInfo& info);
    void actOnSignals();
    void redrawAll();
    void drawChanges();
    void drawCell(int index);
    void drawTooSmall();
    void placeCursor();
    void setCursorVisibility(int visibility);
    void flush();
    Look lookFor(std::uint8_t attribute);
    short pairFor(short foreground, short background);
    [[noreturn]] void hangUp();

    SCREEN* screen_ = nullptr;
    bool started_ = false;
    bool left_ = false;
    bool utf8_ = false;
    bool alternateScreen_ = false;
    std::string clearScreen_;

    ScreenImage wanted_{};
    ScreenImage shown_{};
    bool shownValid_ = false;
    bool fits_ = true;
    int viewTop_ = 0;  // screen rows above the terminal's first row
    int cursorColumn_ = 1, cursorRow_ = 1, cursorShape_ = 2;
    int cursorVisibility_ = -1;  // as last set; -1 unknown

    std::array<wchar_t, 256> wideGlyphs_{};
    std::array<chtype, 256> narrowGlyphs_{};
    std::array<std::optional<Look>, 256> looks_{};
    std::map<int, short> pairs_;
    int nextPair_ = 1;

    KeyDecoder decoder_;
    long idleCarryMicroseconds_ = 0;

    struct sigaction oldActions_[NSIG] = {};
    std::vector<int> handled_;
};

bool TerminalBackend::start(std::string& error) {
    if (!::isatty(inputFd)) {
        error = "standard input is not a terminal";
        return false;
    }
    if (!::isatty(outputFd)) {
        error = "standard output is not a terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set";
        return false;
    }
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    TerminalInfo info;
    if (!readTerminalInfo(term, outputFd, info, error)) return false;
    if (::tcgetattr(outputFd, &restoreData.shellModes) != 0) {
        error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return false;
    }
    alternateScreen_ = !info.leaveAlternateScreen.empty();
    clearScreen_ = info.clearScreen;
    std::string restore = info.cursorNormal + info.attributesOff + info.originalColours;
    // Without an alternate screen the picture would stay behind.
    restore += alternateScreen_ ? info.leaveAlternateScreen : info.clearScreen;
    restoreData.length = std::min(restore.size(), sizeof restoreData.text);
    std::memcpy(restoreData.text, restore.data(), restoreData.length);
#ifdef __linux__
    const std::string_view termName = term;
    restoreData.consoleSpeaker =
        termName.starts_with("linux") && ::ioctl(outputFd, KIOCSOUND, 0) == 0;
#endif

    // Ours go in first: curses only installs its own where none is set.
    installHandlers();
    use_env(TRUE);
    use_tioctl(TRUE);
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
    keypad(stdscr, FALSE);
    // Curses would otherwise cut a refresh short whenever a key is waiting.
    typeahead(-1);
    // Eight-bit input for UTF-8, and no XON/XOFF: Ctrl-S would seem to hang.
    termios modes{};
    if (::tcgetattr(outputFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON);
        modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
        ::tcsetattr(outputFd, TCSADRAIN, &modes);
        def_prog_mode();
    }
    if (has_colors()) start_color();
    buildGlyphs();
    feedTerminfoKeys(info);
    // The first present draws the whole screen, at the size found then.
    resizePending = 1;
    return true;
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

void TerminalBackend::buildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const char32_t glyph = cp437ToCodePoint(byte);
        // A glyph the C library does not call one column wide would shift
        // the rest of the row.
        const bool usable = utf8_ && ::wcwidth(static_cast<wchar_t>(glyph)) == 1;
        wideGlyphs_[b] = usable ? static_cast<wchar_t>(glyph) : asciiGlyphs[b];
        const char letter = acsLetter(byte);
        narrowGlyphs_[b] = letter != 0
                               ? NCURSES_ACS(letter)
                               : static_cast<chtype>(static_cast<unsigned char>(asciiGlyphs[b]));
    }
}

void TerminalBackend::feedTerminfoKeys(const TerminalInfo& info) {
    for (const auto& key : info.keys) decoder_.addSequence(key.bytes, key.key);
}

TerminalBackend::Look TerminalBackend::lookFor(std::uint8_t attribute) {
    if (looks_[attribute]) return *looks_[attribute];
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    Look look{A_NORMAL, 0};
    if (has_colors()) {
        short colour = ansiColour[foreground & 7];
        if (foreground & 8) {
            if (COLORS >= 16) {
                colour = static_cast<short>(colour + 8);
            } else {
                look.attributes |= A_BOLD;
            }
        }
        look.pair = pairFor(colour, ansiColour[background]);
    } else {
        if (background != 0) look.attributes |= A_REVERSE;
        if (foreground & 8) look.attributes |= A_BOLD;
    }
    if (attribute & 0x80) look.attributes |= A_BLINK;
    looks_[attribute] = look;
    return look;
}

short TerminalBackend::pairFor(short foreground, short background) {
    const int key = foreground * 256 + background;
    if (const auto it = pairs_.find(key); it != pairs_.end()) return it->second;
    // 16 x 8 combinations at most; terminals with fewer pairs than the
    // program uses fall back to the default pair rather than fail.
    if (nextPair_ >= COLOR_PAIRS || nextPair_ > 32767) return 0;
    const auto pair = static_cast<short>(nextPair_++);
    init_pair(pair, foreground, background);
    pairs_[key] = pair;
    return pair;
}

void TerminalBackend::drawCell(int index) {
    const int row = index / screenColumns - viewTop_;
    const int column = index % screenColumns;
    if (row < 0 || row >= LINES) return;
    const std::uint8_t byte = wanted_[index * 2];
    const Look look = lookFor(wanted_[index * 2 + 1]);
    if (utf8_) {
        const wchar_t text[2] = {wideGlyphs_[byte], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look.attributes, look.pair, nullptr);
        // At the bottom-right corner this reports an error (the cursor cannot
        // advance) but the cell is stored and drawn.
        mvwadd_wch(stdscr, row, column, &cell);
    } else {
        mvwaddch(stdscr, row, column,
                 narrowGlyphs_[byte] | look.attributes | COLOR_PAIR(look.pair));
    }
}

void TerminalBackend::drawChanges() {
    const int top = viewTopFor(LINES, wanted_, cursorRow_, cursorShape_ != 0);
    if (top != viewTop_) {
        // Every row moves: curses sends only what differs on the terminal.
        viewTop_ = top;
        shownValid_ = false;
    }
    for (int i = 0; i < screenColumns * screenRows; ++i) {
        if (shownValid_ && wanted_[i * 2] == shown_[i * 2] &&
            wanted_[i * 2 + 1] == shown_[i * 2 + 1])
            continue;
        drawCell(i);
    }
    shown_ = wanted_;
    shownValid_ = true;
}

void TerminalBackend::drawTooSmall() {
    const int width = COLS, height = LINES;
    const auto lines = wrap(tooSmallMessage(width, height), std::max(width, 1));
    const int shown = std::min(static_cast<int>(lines.size()), height);
    const int top = (height - shown) / 2;
    for (int i = 0; i < shown; ++i) {
        const int length = static_cast<int>(lines[i].size());
        mvwaddnstr(stdscr, top + i, std::max(0, (width - length) / 2), lines[i].c_str(),
                   std::min(length, width));
    }
}

void TerminalBackend::setCursorVisibility(int visibility) {
    if (visibility == cursorVisibility_) return;
    // The "very visible" string of screen and tmux only changes the look of
    // a shown cursor and leaves a hidden one hidden, so the cursor is shown
    // the normal way first; a terminal without that string keeps the normal.
    if (visibility == 2) curs_set(1);
    curs_set(visibility);
    cursorVisibility_ = visibility;
}

void TerminalBackend::placeCursor() {
    const int row = std::clamp(cursorRow_, 1, screenRows) - 1 - viewTop_;
    const bool visible = fits_ && cursorShape_ != 0 && row >= 0 && row < LINES;
    setCursorVisibility(!visible ? 0 : cursorShape_ == 1 ? 2 : 1);
    // A hidden cursor need not be moved: fewer bytes per update.
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (visible) wmove(stdscr, row, std::clamp(cursorColumn_, 1, screenColumns) - 1);
}

void TerminalBackend::flush() {
    SignalBlock block;
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalBackend::redrawAll() {
    werase(stdscr);
    clearok(curscr, TRUE);
    shownValid_ = false;
    fits_ = COLS >= screenColumns && LINES >= fewestRows;
    if (fits_) {
        drawChanges();
    } else {
        drawTooSmall();
    }
    placeCursor();
    flush();
}

void TerminalBackend::actOnSignals() {
    bool redraw = false;
    if (resumePending) {
        resumePending = 0;
        // The handler gave the terminal back behind curses' back; telling
        // curses it has left makes the next refresh set everything up again.
        endwin();
        cursorVisibility_ = -1;
        redraw = true;
    }
    if (resizePending) {
        resizePending = 0;
        winsize size{};
        if (::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            (size.ws_row != LINES || size.ws_col != COLS)) {
            resize_term(size.ws_row, size.ws_col);
        }
        redraw = true;
    }
    if (redraw) redrawAll();
}

void TerminalBackend::present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                              int cursorShape) {
    if (left_) return;
    wanted_ = cells;
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    cursorShape_ = cursorShape;
    actOnSignals();
    if (fits_) drawChanges();
    placeCursor();
    flush();
}

void TerminalBackend::hangUp() {
    // The terminal is gone: end as a hang-up would, and if that signal is
    // ignored, end the run anyway rather than spin on end-of-file.
    ::raise(SIGHUP);
    endProgram(1, ExitView::cleared);
}

int TerminalBackend::nextKey() {
    using Clock = std::chrono::steady_clock;
    if (left_) return keyEscape;
    flush();
    for (;;) {
        actOnSignals();
        if (decoder_.hasKey()) return decoder_.takeKey();
        pollfd input{inputFd, POLLIN, 0};
        const auto before = Clock::now();
        const int ready = ::poll(&input, 1, decoder_.msUntilSettled());
        const int pollError = errno;
        idleCarryMicroseconds_ +=
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
        decoder_.elapse(static_cast<int>(std::min(idleCarryMicroseconds_ / 1000, 1000000L)));
        idleCarryMicroseconds_ %= 1000;
        if (ready < 0) {
            if (pollError == EINTR) continue;
            hangUp();
        }
        if (ready == 0) continue;
        if (input.revents & POLLIN) {
            unsigned char buffer[256];
            const ssize_t n = ::read(inputFd, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
                idleCarryMicroseconds_ = 0;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            hangUp();
        }
        if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
    }
}

void TerminalBackend::bell() {
    if (left_) return;
    beep();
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
    flush();
    // Sleeps without reading: keys typed now wait in the terminal's queue.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        if (::poll(nullptr, 0, static_cast<int>(left)) < 0 && errno == EINTR) actOnSignals();
    }
}

void TerminalBackend::leave(const ScreenImage& cells, ExitView view) {
    if (!started_ || left_) return;
    left_ = true;
    silence();
    {
        SignalBlock block;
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
                    row += cp437ToUtf8(byte);
                } else {
                    row += asciiGlyphs[byte];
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
