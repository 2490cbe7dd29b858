// Turns the bytes a terminal sends into the console's inputs (KeyInput): bytes
// of the file's code page, extended keys (Escape then a key is that key with
// Alt), pastes, clicks, refused characters and Alt digits. It keeps no clock:
// the caller reports how much time passed without input, so tests can drive
// it with synthetic time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

// Scan codes of keys the program does not act on; it ignores them.
namespace otherScan {
constexpr int home = 71, end = 79, insert = 82;
}  // namespace otherScan

class KeyDecoder {
  public:
    // Each byte of an escape sequence follows the one before within this
    // long (unless setEscapeDelay says otherwise); when the next one is later,
    // what came is keys typed: a lone Escape, or Escape [ as Alt+[. Short
    // enough to feel at once, long enough for a sequence a terminal sends in
    // one burst.
    static constexpr int escapeDelayMs = 25;
    // A UTF-8 character, a reply or, under the keyboard protocol, an escape
    // sequence cut short is dropped after this long, so a lost byte never
    // leaves the decoder waiting.
    static constexpr int partialDelayMs = 500;
    // A paste whose end bracket never comes is closed after this long with
    // no byte: a slow link pauses within a paste for longer than a sequence
    // may, and what it holds stays text until then.
    static constexpr int pasteSilenceMs = 3000;
    // The longest Escape delay accepted.
    static constexpr int longestEscapeDelayMs = 10000;

    // The Escape delay a user asked for in milliseconds (the ESCDELAY
    // variable's text), or escapeDelayMs when text is null, empty or not a
    // number; at most longestEscapeDelayMs.
    static int escapeDelayFrom(const char* text);
    void setEscapeDelay(int milliseconds);

    // A sequence the terminal description names, e.g. from terminfo. It wins
    // over the built-in reading of the same bytes. Ignored unless it starts
    // with Escape and the rest is printable ASCII: a one-byte "key" such as a
    // Left that sends ^H would take the byte from its usual meaning. The key
    // is a byte or extendedKey | scan.
    void addSequence(std::string_view bytes, int key);

    // The terminal sends Escape as a sequence of its own from now on (the
    // progressive keyboard protocol): an Escape byte fed after this is only
    // ever the start of a sequence, never the Escape key, however long the
    // rest takes.
    void setUnambiguousEscape(bool on) { escapeKeyIsSequence_ = on; }
    // Mouse reports are on: Escape [ M and three bytes is one (X10 form).
    void setMouseReports(bool on) { mouseReports_ = on; }
    // The program has sent its start-up queries, which end with the device
    // attributes: until those are answered, Escape P and Escape ] start a
    // reply, read to its end; at any other time they are Alt+P and Alt+].
    void awaitReplies() { repliesOwed_ = true; }
    bool repliesOwed() const { return repliesOwed_; }
    // The answer to the start-up query (keyboard protocol flags, then device
    // attributes): unset until the device attributes came, then whether the
    // flags came before them.
    int keyboardProtocolAnswer() const { return protocolAnswer_; }
    static constexpr int unanswered = -1;
    // The cursor style (DECSCUSR's number) the terminal reported in answer
    // to DECRQSS; unanswered until then.
    int cursorStyleAnswer() const { return cursorStyle_; }
    // The cursor colour the terminal reported in answer to OSC 12 ?, as it
    // said it ("rgb:ffff/0000/0000"); empty until then.
    const std::string& cursorColourAnswer() const { return cursorColour_; }

    void feed(std::uint8_t byte);
    void feed(std::string_view bytes);
    // Reports time passed since the last byte fed.
    void elapse(int milliseconds);
    // How long until elapse() would settle what is pending; -1 when nothing is.
    int msUntilSettled() const;

    bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded input; call only when hasKey().
    KeyInput takeKey();

  private:
    // What a sequence is; none: no key.
    using Key = std::optional<KeyInput>;

    enum class Mode {
        ground,
        escape,         // Escape alone so far
        csi,            // Escape [
        linuxFunction,  // Escape [ [, the Linux console's F1 to F5
        ss3,            // Escape O
        tableOnly,      // complete by the grammar, but a longer table entry may follow
        utf8,
        x10Mouse,  // Escape [ M, then button, column and row bytes
        string,    // a reply in a control string (DCS, OSC), up to its end
        paste,     // between the paste brackets
    };

    struct Csi;  // an Escape [ sequence read once; see key_decoder.cpp

    void feedGround(std::uint8_t byte);
    void feedByteKey(std::uint8_t byte);
    void feedSequence(std::uint8_t byte);
    void feedLinuxFunction(std::uint8_t byte, bool longerKnown);
    void feedSs3(std::uint8_t byte, bool longerKnown);
    void feedTableOnly(bool longerKnown);
    void escapeInSequence();
    bool matchTable(bool& longerKnown);
    void feedEscape(std::uint8_t byte, bool longerKnown);
    void feedCsi(std::uint8_t byte, bool longerKnown);
    void complete(Key key, bool longerKnown);
    void feedUtf8(std::uint8_t byte);
    void feedX10(std::uint8_t byte);
    void feedString(std::uint8_t byte);
    void noteDeviceString();
    void feedPaste(std::uint8_t byte);
    bool feedPasteSequence(std::uint8_t byte);
    bool startUtf8(std::uint8_t byte, bool pasted);
    Csi pendingCsi(std::uint8_t final) const;
    Key finishCsi(const Csi& csi);
    static Key csiUKey(const Csi& csi);
    static int csiTableKey(const Csi& csi);
    void pointer(int button, int column, int row, bool press);
    void leaveEscape();
    void settle();
    void readAsTyped();
    void altThen(std::uint8_t byte);
    void finish(Key key);
    int settleLimit() const;

    struct Sequence {
        std::string bytes;
        int key;
    };
    std::vector<Sequence> sequences_;
    std::deque<KeyInput> keys_;
    Mode mode_ = Mode::ground;

    // Each mode's state, given a fresh value as the mode is entered or left.
    // An escape sequence (Mode::escape to Mode::tableOnly), inside a paste too.
    struct EscapeState {
        std::string pending;  // the sequence so far, Escape included
        bool overflowed = false;
        // The pending Escape is the second of two: Alt if a sequence follows
        // (rxvt's Alt+Up is Escape Escape [ A), else the first is a key of its own.
        bool doubled = false;
        // Escape Escape [ (or O) so far: Alt if the sequence is a key, a key of
        // its own if it is a report or an answer, which no terminal sends with Alt.
        bool escapeBefore = false;
        // The Escape came while the terminal sent the Escape key as a
        // sequence: it can only start one, so no delay makes it the Escape key.
        bool startsSequence = false;
        // The key of a sequence whole by the grammar while a longer table
        // entry may still follow (Mode::tableOnly).
        Key tableOnlyKey;
    };
    struct Utf8State {
        char32_t value = 0;
        int missing = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        bool pasted = false;  // the character is part of a paste
        bool alt = false;     // it came with Alt: it is dropped
    };
    // A reply in a control string.
    struct ControlString {
        std::string text;
        bool escape = false;           // an Escape inside it
        bool operatingSystem = false;  // an OSC, not a DCS
    };
    struct PasteState {
        // It has sent its one character the code page cannot hold: a paste
        // rings once, however many it holds.
        bool refusedSent = false;
    };
    EscapeState escape_;
    Utf8State utf8_;
    ControlString string_;
    PasteState paste_;
    std::string x10_;  // the X10 report's bytes so far

    bool afterCr_ = false;  // the last byte was a CR: an LF now is its Enter
    bool repliesOwed_ = false;
    // The terminal sends the Escape key as a sequence (setUnambiguousEscape).
    bool escapeKeyIsSequence_ = false;
    bool mouseReports_ = false;
    int idleMs_ = 0;
    int escapeDelay_ = escapeDelayMs;
    bool protocolFlags_ = false;  // the keyboard protocol's flags were reported
    int protocolAnswer_ = unanswered;
    int cursorStyle_ = unanswered;
    std::string cursorColour_;
};
