#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/key_decoder.h"
#include "tests/support/key_script.h"

namespace {

// An input the decoder should give, written as a key script's code or as
// the input itself.
struct In : KeyInput {
    In(int code) : KeyInput(keyInputOf(code)) {}
    In(const KeyInput& in) : KeyInput(in) {}
};
using Inputs = std::vector<In>;

void PrintTo(const In& in, std::ostream* out) {
    *out << "{kind " << static_cast<int>(in.kind) << ", value " << in.value << ", text " << in.text
         << (in.textRefused ? " refused" : "") << ", scan " << in.scan << ", at "
         << in.pointer.column << ";" << in.pointer.row << "}";
}

// A constant pointer to the function, which is why it can still be used in constant expressions
// such as altX below.
constexpr auto ext = extendedKeyOf;  // short, for the tables of keys
// DOS's Alt+X and Alt+Enter.
constexpr int altX = ext(45), altEnter = ext(28);

constexpr auto altEscaped = altEscapedCode, altHigh = altTextCode;

Inputs drain(KeyDecoder& decoder) {
    Inputs keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    return keys;
}

// Feeds the bytes as one burst, then lets the lone-Escape delay run out.
// With repliesOwed, the program has asked the terminal its start-up queries.
Inputs decode(const std::string& bytes, bool repliesOwed = false) {
    KeyDecoder decoder;
    if (repliesOwed) decoder.awaitReplies();
    decoder.feed(bytes);
    decoder.elapse(KeyDecoder::escapeDelayMs);
    return drain(decoder);
}

struct Case {
    const char* name;
    std::string bytes;
    Inputs keys;
};

// What each terminal family sends for the keys the program uses, and the
// forms with modifiers that must still read as the plain key.
const std::vector<Case> familyCases = {
    // xterm and its descendants (VTE, tmux, iTerm2, Windows Terminal).
    {"xterm F1-F4 SS3",
     "\x1bOP\x1bOQ\x1bOR\x1bOS",
     {ext(scan::f1), ext(scan::f2), ext(scan::f3), ext(scan::f4)}},
    {"xterm F5-F7", "\x1b[15~\x1b[17~\x1b[18~", {ext(scan::f5), ext(scan::f6), ext(scan::f7)}},
    {"xterm F8-F12",
     "\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {ext(scan::f8), ext(scan::f9), ext(scan::f10), ext(scan::f11), ext(scan::f12)}},
    {"xterm F1 F2 F4 CSI with modifiers",
     "\x1b[1;2P\x1b[1;5Q\x1b[1;6S",
     {ext(scan::f1), ext(scan::f2), ext(scan::f4)}},
    {"xterm F5 F7 with modifiers", "\x1b[15;2~\x1b[18;5~", {ext(scan::f5), ext(scan::f7)}},
    {"xterm arrows normal mode",
     "\x1b[A\x1b[B\x1b[C\x1b[D",
     {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
    {"xterm arrows application mode",
     "\x1bOA\x1bOB\x1bOC\x1bOD",
     {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left)}},
    {"xterm arrows with modifiers", "\x1b[1;5A\x1b[1;2D", {ext(scan::up), ext(scan::left)}},
    {"xterm editing keys",
     "\x1b[5~\x1b[6~\x1b[3~\x1b[2~\x1b[H\x1b[F\x1bOH\x1bOF",
     {ext(scan::pageUp), ext(scan::pageDown), ext(scan::del), ext(otherScan::insert),
      ext(otherScan::home), ext(otherScan::end), ext(otherScan::home), ext(otherScan::end)}},
    {"xterm Del with Ctrl", "\x1b[3;5~", {ext(scan::del)}},
    {"a key number with leading zeros", "\x1b[00011~\x1b[0003~", {ext(scan::f1), ext(scan::del)}},
    {"modifiers with leading zeros",
     "\x1b[0001;0005A\x1b[0015;0002~",
     {ext(scan::up), ext(scan::f5)}},
    {"xterm keypad application mode",
     "\x1bOM\x1bOp\x1bOy\x1bOk\x1bOm",
     {keyEnter, '0', '9', '+', '-'}},
    // rxvt, urxvt and PuTTY's default keyboard.
    {"rxvt F1-F7",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~",
     {ext(scan::f1), ext(scan::f2), ext(scan::f3), ext(scan::f4), ext(scan::f5), ext(scan::f6),
      ext(scan::f7)}},
    {"rxvt F11 is not F1", "\x1b[23~", {ext(scan::f11)}},
    {"rxvt modified function keys",
     "\x1b[11^\x1b[12$\x1b[13@",
     {ext(scan::f1), ext(scan::f2), ext(scan::f3)}},
    {"rxvt Home End", "\x1b[7~\x1b[8~", {ext(otherScan::home), ext(otherScan::end)}},
    {"rxvt shifted and controlled arrows",
     "\x1b[a\x1b[d\x1bOb\x1bOc",
     {ext(scan::up), ext(scan::left), ext(scan::down), ext(scan::right)}},
    {"rxvt Alt as Escape prefix", "\x1b\x1b[A\x1b\x1b[11~", {ext(scan::up), ext(scan::f1)}},
    // The Linux console.
    {"linux F1-F5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {ext(scan::f1), ext(scan::f2), ext(scan::f3), ext(scan::f4), ext(scan::f5)}},
    {"linux F6 F7", "\x1b[17~\x1b[18~", {ext(scan::f6), ext(scan::f7)}},
    {"linux Home End", "\x1b[1~\x1b[4~", {ext(otherScan::home), ext(otherScan::end)}},
    // Alt+digit for a function key, for terminals that keep those; elsewhere
    // Alt+1 to Alt+7 are F1 to F7 still, Alt+8, 9, 0 DOS's Alt codes.
    {"Alt+1 to Alt+9 and Alt+0",
     "\x1b"
     "1\x1b"
     "2\x1b"
     "3\x1b"
     "4\x1b"
     "5\x1b"
     "6\x1b"
     "7\x1b"
     "8\x1b"
     "9\x1b"
     "0",
     {altEscaped(1, scan::f1), altEscaped(2, scan::f2), altEscaped(3, scan::f3),
      altEscaped(4, scan::f4), altEscaped(5, scan::f5), altEscaped(6, scan::f6),
      altEscaped(7, scan::f7), altEscaped(8, 127), altEscaped(9, 128), altEscaped(10, 129)}},
};

// Bytes that are keys in themselves.
const std::vector<Case> plainCases = {
    {"CR alone and LF alone are Enter", "\ra\n", {keyEnter, 'a', keyEnter}},
    {"^H and DEL are Backspace", "\x08\x7f", {keyBackspace, keyBackspace}},
    {"printable and Tab", "aZ 9~\t", {'a', 'Z', ' ', '9', '~', '\t'}},
    {"other controls as themselves", "\x01\x1a", {1, 26}},
    {"NUL is dropped", std::string("a\0b", 3), {'a', 'b'}},
    {"lone Escape after the delay", "\x1b", {keyEscape}},
    {"UTF-8 two-byte", "\xc3\xa9\xc3\xbc\xc3\x87", {0x82, 0x81, 0x80}},
    {"UTF-8 three-byte", "\xe2\x96\x91\xe2\x95\x90\xe2\x82\xa7", {0xB0, 0xCD, 0x9E}},
    {"UTF-8 no-break space", "\xc2\xa0", {0xFF}},
    {"UTF-8 the code page cannot hold is refused, never another byte",
     "\xe2\x82\xac\xf0\x9f\x98\x80x",
     {refusedCharacter, refusedCharacter, 'x'}},
    {"private use (the keyboard protocol's keys) is no text", "\xee\x80\x80x", {'x'}},
    // Code page 437 draws these for control codes; typed, they are no key,
    // only a character the file cannot take.
    {"symbols of control codes",
     "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x84x",
     {refusedCharacter, refusedCharacter, refusedCharacter, 'x'}},
    // Alt+0..9 as eight-bit characters: the digit and the text they are.
    {"U+00B0 to U+00B9",
     "\xc2\xb0\xc2\xb1\xc2\xb2\xc2\xb3\xc2\xb4\xc2\xb5\xc2\xb6\xc2\xb7\xc2\xb8\xc2\xb9",
     {altHigh(10, 0xF8), altHigh(1, 0xF1), altHigh(2, 0xFD), altHigh(3, refusedCharacter),
      altHigh(4, refusedCharacter), altHigh(5, 0xE6), altHigh(6, refusedCharacter),
      altHigh(7, 0xFA), altHigh(8, refusedCharacter), altHigh(9, refusedCharacter)}},
    {"U+00AF and U+00BA are plain text", "\xc2\xaf\xc2\xba", {refusedCharacter, 0xA7}},
};

// Never a stray character, never a wait.
const std::vector<Case> swallowedCases = {
    {"unknown CSI", "\x1b[99~x", {'x'}},
    {"CSI with intermediate", "\x1b[1 qz", {'z'}},
    {"unknown SS3", "\x1bOZ", {}},
    {"unknown Linux function", "\x1b[[Z", {}},
    {"very long parameter list", "\x1b[" + std::string(300, '1') + "~a", {'a'}},
    {"a key number past every limit", "\x1b[99999999999999999999~a", {'a'}},
    {"Escape inside a sequence restarts", "\x1b[1\x1b[B", {ext(scan::down)}},
    {"control byte ends a sequence", "\x1b[1\r", {keyEnter}},
    {"UTF-8 lead byte ends a sequence", "\x1b[1\xc3\xa9", {0x82}},
    {"UTF-8 cut short by ASCII",
     "\xc3"
     "a\xe2\x96z",
     {'a', 'z'}},
    {"UTF-8 stray continuation",
     "\x80\xbf"
     "a",
     {'a'}},
    {"UTF-8 overlong",
     "\xc0\xaf\xe0\x80\xaf"
     "a",
     {'a'}},
    {"UTF-8 surrogate",
     "\xed\xa0\x80"
     "a",
     {'a'}},
    {"UTF-8 beyond U+10FFFF",
     "\xf4\x90\x80\x80\xf5\x80"
     "a",
     {'a'}},
    {"UTF-8 cut short by Escape", "\xe2\x96\x1b[A", {ext(scan::up)}},
};

// Escape pressed twice in quick succession against Escape as an Alt prefix:
// a sequence after the second one makes the first Alt; a character after it
// is Alt with that character, the first Escape a key.
const std::vector<Case> doubleEscapeCases = {
    {"twice in one burst", "\x1b\x1b", {keyEscape, keyEscape}},
    {"three times in one burst", "\x1b\x1b\x1b", {keyEscape, keyEscape, keyEscape}},
    {"rxvt Alt+Up, Alt+F1, Alt+F4",
     "\x1b\x1b[A\x1b\x1bOP\x1b\x1b[[D",
     {ext(scan::up), ext(scan::f1), ext(scan::f4)}},
    {"Escape then Alt+Up", "\x1b\x1b\x1b[A", {keyEscape, ext(scan::up)}},
    {"twice then a letter", "\x1b\x1bx", {keyEscape, altX}},
    {"twice then Alt+digit",
     "\x1b\x1b"
     "3",
     {keyEscape, altEscaped(3, scan::f3)}},
    {"twice then Enter", "\x1b\x1b\r", {keyEscape, altEnter}},
    {"twice then non-ASCII", "\x1b\x1b\xc3\xa9", {keyEscape}},
    {"twice between keys", "a\x1b\x1b\x1b[B", {'a', keyEscape, ext(scan::down)}},
};

// Newline mode and telnet send CR LF for one Enter.
const std::vector<Case> lineEndCases = {
    {"CR LF is one Enter", "\r\n", {keyEnter}},
    {"CR LF between keys", "a\r\nb", {'a', keyEnter, 'b'}},
    {"CR LF LF is two", "\r\n\n", {keyEnter, keyEnter}},
    {"CR CR LF is two", "\r\r\n", {keyEnter, keyEnter}},
    {"LF CR is two", "\n\r", {keyEnter, keyEnter}},
    {"CR NUL is one", std::string("\r\0", 2), {keyEnter}},
    {"CR LF twice", "\r\n\r\n", {keyEnter, keyEnter}},
};

// Escape typed ahead of a key, arriving in one read (or within the Escape
// delay) is Alt with that key: the extended key DOS gives for it, nothing
// where DOS has none. Alt with a digit is also the digit.
const std::vector<Case> escapeAheadCases = {
    {"a letter", "\x1bxy", {altX, 'y'}},
    {"a capital is the same key",
     "\x1bX\x1b"
     "b",
     {altX, ext(48)}},
    {"the letter rows' first and last",
     "\x1bq\x1b}\x1b"
     "a\x1b`\x1b\\\x1b/",
     {ext(16), ext(27), ext(30), ext(41), ext(43), ext(53)}},
    {"Enter", "\x1b\r", {altEnter}},
    {"CR LF", "\x1b\r\n", {altEnter}},
    {"Backspace and Tab", "\x1b\x7f\x1b\t", {ext(14), ext(165)}},
    {"digits 8, 9, 0 and - =",
     "\x1b"
     "8\x1b"
     "9\x1b"
     "0\x1b-\x1b=",
     {altEscaped(8, 127), altEscaped(9, 128), altEscaped(10, 129), ext(130), ext(131)}},
    {"shifted digits are no digits", "\x1b*\x1b(", {ext(127), ext(128)}},
    {"blank and punctuation", "\x1b \x1b;\x1b~", {ext(39), ext(41)}},
    {"non-ASCII has no Alt code", "\x1b\xc3\xa9z", {'z'}},
    {"its character cut short leaves the next one typed", "\x1b\xc3z\xc3\xa9", {'z', 0x82}},
    {"a control has none", "\x1b\x01z", {'z'}},
    {"digit 3 is Alt+3",
     "\x1b"
     "3x",
     {altEscaped(3, scan::f3), 'x'}},
    {"a whole sequence is that key", "\x1b\x1b[Bx", {ext(scan::down), 'x'}},
    {"Escape then a sequence is that key",
     "\x1b\x1b[18~\x1b\x1bOB",
     {ext(scan::f7), ext(scan::down)}},
};

// The progressive keyboard protocol's forms, with "disambiguate escape
// codes" on (kitty, foot, WezTerm, Ghostty, iTerm2, Alacritty).
const std::vector<Case> keyboardProtocolCases = {
    {"Escape", "\x1b[27u", {keyEscape}},
    {"Escape with modifiers", "\x1b[27;5u\x1b[27;2u", {keyEscape, keyEscape}},
    {"Enter, Tab, Backspace", "\x1b[13u\x1b[9;2u\x1b[127;5u", {keyEnter, '\t', keyBackspace}},
    {"F1 to F7",
     "\x1b[P\x1b[Q\x1b[13~\x1b[S\x1b[15~\x1b[17~\x1b[18~",
     {ext(scan::f1), ext(scan::f2), ext(scan::f3), ext(scan::f4), ext(scan::f5), ext(scan::f6),
      ext(scan::f7)}},
    {"F1 and F3 with modifiers", "\x1b[1;5P\x1b[13;2~", {ext(scan::f1), ext(scan::f3)}},
    {"arrows, PgUp, PgDn, Del",
     "\x1b[A\x1b[1;2B\x1b[C\x1b[D\x1b[5~\x1b[6~\x1b[3~",
     {ext(scan::up), ext(scan::down), ext(scan::right), ext(scan::left), ext(scan::pageUp),
      ext(scan::pageDown), ext(scan::del)}},
    {"Alt+1 to Alt+7 and Alt+0",
     "\x1b[49;3u\x1b[50;3u\x1b[51;3u\x1b[52;3u\x1b[53;3u\x1b[54;3u\x1b[55;3u\x1b[48;3u",
     {altEscaped(1, scan::f1), altEscaped(2, scan::f2), altEscaped(3, scan::f3),
      altEscaped(4, scan::f4), altEscaped(5, scan::f5), altEscaped(6, scan::f6),
      altEscaped(7, scan::f7), altEscaped(10, 129)}},
    {"Alt+1 with Num Lock and Caps Lock", "\x1b[49;195u", {altEscaped(1, scan::f1)}},
    {"Alt+8 and Alt+letter as DOS gives them", "\x1b[56;3u\x1b[120;3u", {altEscaped(8, 127), altX}},
    {"Shift+Alt+1 has no code", "\x1b[49;4u", {}},
    {"Ctrl+letters", "\x1b[97;5u\x1b[122;5u\x1b[99;6u", {1, 26, 3}},
    {"Ctrl+[ M J H",
     "\x1b[91;5u\x1b[109;5u\x1b[106;5u\x1b[104;5u",
     {keyEscape, keyEnter, keyEnter, keyBackspace}},
    {"Ctrl+digit and Ctrl+space", "\x1b[49;5u\x1b[32;5u", {}},
    {"text as code points",
     "\x1b[97u\x1b[233u\x1b[8364u\x1b[65;2u",
     {'a', 0x82, refusedCharacter, 'A'}},
    {"sub-parameters", "\x1b[97:65;1:1u\x1b[27::27;1:3u", {'a', keyEscape}},
    {"keypad",
     "\x1b[57399u\x1b[57408u\x1b[57413u\x1b[57414u\x1b[57419u\x1b[57421u\x1b[57426u",
     {'0', '9', '+', keyEnter, ext(scan::up), ext(scan::pageUp), ext(scan::del)}},
    {"keys of no meaning", "\x1b[57376u\x1b[57441u\x1b[0u", {}},
    {"Escape [ u restores the cursor", "\x1b[u", {}},
};

// Sets the paste flag on top of the character, so a pasted 'a' compares unequal to a typed one.
// The flag goes on refusedCharacter in the same way.
constexpr int pasted(int c) {
    return pastedKey | c;
}

// Between the paste brackets: text only, whatever a hostile clipboard holds.
const std::vector<Case> pasteCases = {
    {"text", "\x1b[200~ab c\x1b[201~", {pasted('a'), pasted('b'), pasted(' '), pasted('c')}},
    {"UTF-8 as code page 437",
     "\x1b[200~\xc3\xa9\xe2\x96\x91\xe2\x82\xac\x1b[201~",
     {pasted(0x82), pasted(0xB0), pasted(refusedCharacter)}},
    {"line ends and controls dropped",
     "\x1b[200~a\r\nb\tc\x7f\x03\x08\x1a\x1d"
     "d\x1b[201~",
     {pasted('a'), pasted('b'), pasted('c'), pasted('d')}},
    {"key sequences dropped whole",
     "\x1b[200~\x1b[A\x1bOP\x1b[15~\x1b[27u\x1b[<0;1;1M\x1b\x1b[Bx\x1b[201~",
     {pasted('x')}},
    {"a lone Escape dropped, the next character kept",
     "\x1b[200~\x1b"
     "1\x1b\r\x1b\x1b[201~",
     {pasted('1')}},
    {"a paste start inside", "\x1b[200~a\x1b[200~b\x1b[201~c", {pasted('a'), pasted('b'), 'c'}},
    {"an end marker cut short",
     "\x1b[200~a\x1b[201x\x1b[20\rb\x1b[201~",
     {pasted('a'), pasted('b')}},
    {"invalid UTF-8", "\x1b[200~\xff\xc3z\xe2\x1b[201~", {pasted('z')}},
    {"keys after the paste",
     "\x1b[200~a\x1b[201~\x1b[A\r\x1b",
     {pasted('a'), ext(scan::up), keyEnter, keyEscape}},
    {"empty", "\x1b[200~\x1b[201~", {}},
    {"what the code page cannot hold: once for each paste, however many it holds",
     "\x1b[200~\xe2\x82\xac"
     "a\xe2\x82\xac\x1b[201~\x1b[200~\xe2\x82\xac\x1b[201~",
     {pasted(refusedCharacter), pasted('a'), pasted(refusedCharacter)}},
};

// Mouse reports in SGR form, at the edges of the screen and past them.
const std::vector<Case> mouseCases = {
    {"a press of the first button", "\x1b[<0;10;5M", {pointerCode(Pointer::click, 10, 5)}},
    {"its release", "\x1b[<0;10;5m", {}},
    {"corners",
     "\x1b[<0;1;1M\x1b[<0;80;25M\x1b[<0;255;255M",
     {pointerCode(Pointer::click, 1, 1), pointerCode(Pointer::click, 80, 25),
      pointerCode(Pointer::click, 255, 255)}},
    {"past the edges", "\x1b[<0;256;1M\x1b[<0;0;5M\x1b[<0;5;0M\x1b[<0;99999999;1M\x1b[<0;;M", {}},
    {"wheel",
     "\x1b[<64;3;4M\x1b[<65;3;4M",
     {pointerCode(Pointer::wheelUp, 3, 4), pointerCode(Pointer::wheelDown, 3, 4)}},
    {"other buttons, drags, modifiers, sideways wheel",
     "\x1b[<1;3;4M\x1b[<2;3;4M\x1b[<32;3;4M\x1b[<4;3;4M\x1b[<8;3;4M\x1b[<16;3;4M\x1b[<66;3;4M",
     {}},
    {"a report then a key", "\x1b[<0;3;4Mq", {pointerCode(Pointer::click, 3, 4), 'q'}},
};

// Answers to the start-up queries, and reports the program did not ask for:
// never keys.
const std::vector<Case> replyCases = {
    {"cursor position reports", "\x1b[12;40R\x1b[1;1R", {}},
    {"xterm's modified F3, which reads like one", "\x1b[1;2R\x1b[1;3R", {}},
    {"device attributes", "\x1b[?62;22c\x1b[>1;10;0c\x1b[?1;2c", {}},
    {"keyboard protocol flags", "\x1b[?0u\x1b[?1u", {}},
    {"mode reports", "\x1b[?2004;1$y\x1b[4;2$y", {}},
    {"OSC ended by BEL and by ST",
     "\x1b]11;rgb:0000/0000/0000\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\x",
     {'x'}},
    {"DCS", "\x1bP>|kitty(0.26)\x1b\\", {}},
    {"a string cut short by a control", "\x1b]11;rgb\rx", {keyEnter, 'x'}},
    {"a string cut short by a sequence", "\x1b]11;\x1b[A", {ext(scan::up)}},
    {"a string cancelled", "\x1b]11;\x18x", {'x'}},
    {"Escape just before a report or a paste",
     "\x1b\x1b[?62c\x1b\x1b[<0;1;1M\x1b\x1b[200~a\x1b[201~",
     {keyEscape, keyEscape, pointerCode(Pointer::click, 1, 1), keyEscape, pasted('a')}},
};

void expectCases(const std::vector<Case>& cases, bool repliesOwed = false) {
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.bytes, repliesOwed), c.keys) << c.name;

        // Byte by byte with time passing inside the lone-Escape delay must
        // read the same as one burst.
        KeyDecoder decoder;
        if (repliesOwed) decoder.awaitReplies();
        for (const char byte : c.bytes) {
            decoder.feed(static_cast<std::uint8_t>(byte));
            decoder.elapse(KeyDecoder::escapeDelayMs - 1);
        }
        decoder.elapse(KeyDecoder::partialDelayMs);
        EXPECT_EQ(drain(decoder), c.keys) << c.name << " (byte by byte)";
        EXPECT_EQ(decoder.msUntilSettled(), -1) << c.name;
    }
}

TEST(KeyDecoder, TerminalFamilies) {
    expectCases(familyCases);
}
TEST(KeyDecoder, PlainBytesAndUtf8) {
    expectCases(plainCases);
}
TEST(KeyDecoder, SwallowsUnknownAndMalformed) {
    expectCases(swallowedCases);
}
TEST(KeyDecoder, EscapeTwiceQuicklyOrAsAltPrefix) {
    expectCases(doubleEscapeCases);
}
TEST(KeyDecoder, CrLfIsOneEnter) {
    expectCases(lineEndCases);
}
TEST(KeyDecoder, EscapeTypedAheadOfAKey) {
    expectCases(escapeAheadCases);
}
TEST(KeyDecoder, KeyboardProtocolForms) {
    expectCases(keyboardProtocolCases);
}
TEST(KeyDecoder, PasteIsTextOnly) {
    expectCases(pasteCases);
}
TEST(KeyDecoder, MouseReports) {
    expectCases(mouseCases);
}
TEST(KeyDecoder, RepliesAreNeverKeys) {
    expectCases(replyCases, true);
}

// Once every reply is in, or when nothing was asked, the keys that start a
// control string are Alt with that key (Alt+P, Alt+], Alt+_; Alt+^ has no
// code), and what follows is typed.
const std::vector<Case> stringStartCases = {
    {"Alt+] then text", "\x1b]hi", {ext(27), 'h', 'i'}},
    {"Alt+} is the same key", "\x1b}a", {ext(27), 'a'}},
    {"Alt+P, Alt+_, Alt+^", "\x1bPa\x1b_b\x1b^c", {ext(25), 'a', ext(130), 'b', 'c'}},
    {"the device attributes end the replies",
     "\x1b]11;x\x1b\\\x1b[?62c\x1b]11;x\x1b\\",
     {ext(27), '1', '1', ';', 'x', ext(43)}},
};

TEST(KeyDecoder, StringStartsAreAltKeysWhenNoReplyIsOwed) {
    std::vector<Case> unasked(stringStartCases.begin(), stringStartCases.end() - 1);
    expectCases(unasked);
    // Asked: the first string is a reply, the one after the attributes Alt+].
    const Case& last = stringStartCases.back();
    EXPECT_EQ(decode(last.bytes, true), last.keys) << last.name;
}

TEST(KeyDecoder, CrThenLfLaterIsTwoEnters) {
    KeyDecoder decoder;
    decoder.feed('\r');
    decoder.elapse(KeyDecoder::partialDelayMs);
    decoder.feed('\n');
    EXPECT_EQ(drain(decoder), (Inputs{keyEnter, keyEnter}));
    EXPECT_EQ(decoder.msUntilSettled(), -1);
}

TEST(KeyDecoder, UnambiguousEscapeNeverWaitsNorGuesses) {
    KeyDecoder decoder;
    decoder.feed(0x1b);  // came before the protocol: the usual delay
    decoder.setUnambiguousEscape(true);
    EXPECT_EQ(decoder.msUntilSettled(), KeyDecoder::escapeDelayMs);
    decoder.elapse(KeyDecoder::escapeDelayMs);
    EXPECT_EQ(drain(decoder), Inputs{keyEscape});

    decoder.feed("\x1b[27u");
    EXPECT_EQ(drain(decoder), Inputs{keyEscape}) << "at once";
    EXPECT_EQ(decoder.msUntilSettled(), -1);

    // An arrow split by a slow link is the arrow, however slow.
    decoder.feed(0x1b);
    decoder.elapse(KeyDecoder::partialDelayMs - 1);
    decoder.feed("[A");
    EXPECT_EQ(drain(decoder), Inputs{ext(scan::up)});
    // Cut short for good, it is dropped: never Escape.
    decoder.feed(0x1b);
    EXPECT_EQ(decoder.msUntilSettled(), KeyDecoder::partialDelayMs);
    decoder.elapse(KeyDecoder::partialDelayMs);
    EXPECT_EQ(drain(decoder), Inputs{});
    EXPECT_EQ(decoder.msUntilSettled(), -1);
    // Escape ahead of a key is Alt with it, as without the protocol.
    decoder.feed("\x1bx");
    EXPECT_EQ(drain(decoder), (Inputs{altX}));
}

TEST(KeyDecoder, CursorStyleAnswer) {
    const struct {
        const char* name;
        std::string bytes;
        int style;
    } answers[] = {
        {"a blinking bar", "\x1bP1$r5 q\x1b\\", 5},
        {"ended by BEL, keys around",
         "a\x1bP1$r2 q\x07"
         "b",
         2},
        {"no style kept", "\x1bP0$r\x1b\\", KeyDecoder::unanswered},
        {"another setting's answer", "\x1bP1$r0;1m\x1b\\", KeyDecoder::unanswered},
        {"no number", "\x1bP1$r q\x1b\\", KeyDecoder::unanswered},
        {"another string", "\x1b]11;rgb:0/0/0\x1b\\\x1b_1$r3 q\x1b\\", KeyDecoder::unanswered},
    };
    for (const auto& a : answers) {
        KeyDecoder decoder;
        decoder.awaitReplies();
        decoder.feed(a.bytes);
        EXPECT_EQ(decoder.cursorStyleAnswer(), a.style) << a.name;
    }
    // Never asked, it is no answer: Alt+P and keys.
    KeyDecoder unasked;
    unasked.feed("\x1bP1$r5 q\x1b\\");
    EXPECT_EQ(unasked.cursorStyleAnswer(), KeyDecoder::unanswered);
}

TEST(KeyDecoder, CursorColourAnswer) {
    const struct {
        const char* name;
        std::string bytes;
        std::string colour;
    } answers[] = {
        {"ended by BEL", "\x1b]12;rgb:ffff/0000/0000\x07", "rgb:ffff/0000/0000"},
        {"ended by ST", "\x1b]12;#ff0000\x1b\\", "#ff0000"},
        {"another colour's answer", "\x1b]11;rgb:0/0/0\x07", ""},
        {"the question itself", "\x1b]12;?\x07", ""},
        {"a character never sent back", "\x1b]12;rgb:ff/00/00;\x07", ""},
        {"as a DCS", "\x1bP12;rgb:ff/00/00\x1b\\", ""},
    };
    for (const auto& a : answers) {
        KeyDecoder decoder;
        decoder.awaitReplies();
        decoder.feed("a" + a.bytes + "b");
        EXPECT_EQ(decoder.cursorColourAnswer(), a.colour) << a.name;
        EXPECT_EQ(drain(decoder), (Inputs{'a', 'b'})) << a.name;
    }
    KeyDecoder unasked;
    unasked.feed("\x1b]12;rgb:ffff/0000/0000\x07");
    EXPECT_EQ(unasked.cursorColourAnswer(), "");
}

TEST(KeyDecoder, KeyboardProtocolAnswer) {
    const struct {
        const char* name;
        std::string bytes;
        int answer;
    } answers[] = {
        {"flags, then attributes", "\x1b[?0u\x1b[?62;22c", 1},
        {"attributes only", "\x1b[?62;22c", 0},
        {"flags after the attributes", "\x1b[?62c\x1b[?1u", 0},
        {"nothing yet", "\x1b[?0u", KeyDecoder::unanswered},
        {"keys around the answer", "a\x1b[?1u\x1b[Ab\x1b[?6c\r", 1},
    };
    for (const auto& a : answers) {
        KeyDecoder decoder;
        decoder.feed(a.bytes);
        EXPECT_EQ(decoder.keyboardProtocolAnswer(), a.answer) << a.name;
    }
    KeyDecoder decoder;
    decoder.feed("a\x1b[?1u\x1b[Ab\x1b[?6c\r");
    EXPECT_EQ(drain(decoder), (Inputs{'a', ext(scan::up), 'b', keyEnter}));
}

TEST(KeyDecoder, X10MouseReportsOnlyWhenAskedFor) {
    // Escape [ M, then button, column and row, each plus 32.
    const std::string report = "\x1b[M !#\x1b[M#!#\x1b[M`##q";
    KeyDecoder decoder;
    decoder.setMouseReports(true);
    decoder.feed(report);
    EXPECT_EQ(drain(decoder), (Inputs{pointerCode(Pointer::click, 1, 3),
                                      pointerCode(Pointer::wheelUp, 3, 3), 'q'}));
    KeyDecoder off;
    off.feed("\x1b[Mq");
    EXPECT_EQ(drain(off), Inputs{'q'});
}

TEST(KeyDecoder, CompleteSequenceNeedsNoTimeToPass) {
    KeyDecoder decoder;
    decoder.feed(
        "\x1b[A\x1bOP\x1b[[A\x1b"
        "1");
    EXPECT_EQ(drain(decoder),
              (Inputs{ext(scan::up), ext(scan::f1), ext(scan::f1), altEscaped(1, scan::f1)}));
    EXPECT_EQ(decoder.msUntilSettled(), -1);
}

TEST(KeyDecoder, LoneEscapeTiming) {
    constexpr int delay = KeyDecoder::escapeDelayMs;
    KeyDecoder decoder;
    decoder.feed(0x1b);
    EXPECT_EQ(decoder.msUntilSettled(), delay);
    decoder.elapse(10);
    EXPECT_EQ(decoder.msUntilSettled(), delay - 10);
    decoder.elapse(delay - 11);
    EXPECT_FALSE(decoder.hasKey()) << "a millisecond short: a sequence may still follow";
    decoder.elapse(1);
    EXPECT_EQ(drain(decoder), Inputs{keyEscape}) << "the delay over: a lone Escape";
    EXPECT_EQ(decoder.msUntilSettled(), -1);

    // A byte restarts the wait.
    decoder.feed('a');
    decoder.feed(0x1b);
    decoder.elapse(delay - 1);
    decoder.feed('[');
    decoder.elapse(delay - 1);
    decoder.feed('B');
    EXPECT_EQ(drain(decoder), (Inputs{'a', ext(scan::down)}));

    // Too late: Escape, then the rest as typed keys.
    decoder.feed(0x1b);
    decoder.elapse(delay);
    decoder.feed("[B");
    EXPECT_EQ(drain(decoder), (Inputs{keyEscape, '[', 'B'}));
}

TEST(KeyDecoder, EscapeDelayAsTheUserSetIt) {
    const struct {
        const char* text;
        int delay;
    } settings[] = {
        {nullptr, KeyDecoder::escapeDelayMs},
        {"", KeyDecoder::escapeDelayMs},
        {"abc", KeyDecoder::escapeDelayMs},
        {"12x", KeyDecoder::escapeDelayMs},
        {"-5", KeyDecoder::escapeDelayMs},
        {"0", 0},
        {"100", 100},
        {"1000", 1000},
        {"99999999999", KeyDecoder::longestEscapeDelayMs},
        {"10000", KeyDecoder::longestEscapeDelayMs},
        {"10001", KeyDecoder::longestEscapeDelayMs},
        {"0050", 50},
        {"+5", KeyDecoder::escapeDelayMs},
        {" 5", KeyDecoder::escapeDelayMs},
        {"5 ", KeyDecoder::escapeDelayMs},
    };
    for (const auto& setting : settings) {
        const int delay = KeyDecoder::escapeDelayFrom(setting.text);
        EXPECT_EQ(delay, setting.delay) << (setting.text ? setting.text : "(unset)");
        KeyDecoder decoder;
        decoder.setEscapeDelay(delay);
        decoder.feed(0x1b);
        EXPECT_EQ(decoder.msUntilSettled(), delay);
        if (delay > 0) {
            decoder.elapse(delay - 1);
            EXPECT_FALSE(decoder.hasKey()) << delay;
        }
        decoder.elapse(delay > 0 ? 1 : 0);
        EXPECT_EQ(drain(decoder), Inputs{keyEscape}) << delay;
        // The delay holds only for a lone Escape: a sequence is whole at once.
        decoder.feed("\x1b[A");
        EXPECT_EQ(drain(decoder), Inputs{ext(scan::up)}) << delay;
    }
}

TEST(KeyDecoder, EscapeTwiceSlowlyIsTwoEscapes) {
    KeyDecoder decoder;
    decoder.feed(0x1b);
    decoder.elapse(KeyDecoder::escapeDelayMs + 10);
    decoder.feed(0x1b);
    decoder.elapse(KeyDecoder::escapeDelayMs + 10);
    EXPECT_EQ(drain(decoder), (Inputs{keyEscape, keyEscape}));
}

TEST(KeyDecoder, EscapeTwiceQuicklyWaitsOneDelayForBoth) {
    KeyDecoder decoder;
    decoder.feed(0x1b);
    decoder.elapse(KeyDecoder::escapeDelayMs - 5);
    decoder.feed(0x1b);
    EXPECT_EQ(decoder.msUntilSettled(), KeyDecoder::escapeDelayMs) << "the wait starts again";
    decoder.elapse(KeyDecoder::escapeDelayMs - 1);
    EXPECT_FALSE(decoder.hasKey()) << "an Alt sequence may still follow";
    decoder.elapse(1);
    EXPECT_EQ(drain(decoder), (Inputs{keyEscape, keyEscape}));
    EXPECT_EQ(decoder.msUntilSettled(), -1);
}

// Bytes with the time that passes after each: one rule for every sequence.
// Each byte follows the one before within the Escape delay; a later one means
// a user typed what came so far, and it starts afresh. A paste, once begun,
// is text until its end however slowly it comes.
struct Step {
    std::string bytes;
    int pauseMs;
};
struct TimedCase {
    const char* name;
    std::vector<Step> steps;
    Inputs keys;
    int escapeDelay = KeyDecoder::escapeDelayMs;
    bool repliesOwed = false;
};
constexpr int late = 100;  // a key typed after another

const std::vector<TimedCase> timedCases = {
    {"a split arrow within the delay", {{"\x1b", 24}, {"[", 24}, {"A", 0}}, {ext(scan::up)}},
    {"Escape, then [ late", {{"\x1b", 25}, {"[A", 0}}, {keyEscape, '[', 'A'}},
    {"Alt+[ then h", {{"\x1b[", late}, {"h", 0}}, {ext(26), 'h'}},
    {"Alt+[ then 1 2 ~ is no F1",
     {{"\x1b[", late}, {"1", late}, {"2", late}, {"~", 0}},
     {ext(26), '1', '2', '~'}},
    {"Escape [ 1 then ~ late", {{"\x1b[1", late}, {"~", 0}}, {ext(26), '1', '~'}},
    {"Escape [ [ then A late", {{"\x1b[[", late}, {"A", 0}}, {ext(26), '[', 'A'}},
    {"Alt+Shift+O then P is no F1", {{"\x1bO", late}, {"P", 0}}, {ext(24), 'P'}},
    {"Escape then Alt+[ late", {{"\x1b\x1b[", late}, {"B", 0}}, {keyEscape, ext(26), 'B'}},
    {"Escape then Alt+Shift+O late", {{"\x1b\x1bO", late}, {"P", 0}}, {keyEscape, ext(24), 'P'}},
    {"a paste start cut short is typed",
     {{"\x1b[20", late}, {"0~x", 0}},
     {ext(26), '2', '0', '0', '~', 'x'}},
    {"Alt+] then hello at 100 ms a key",
     {{"\x1b]", late}, {"h", late}, {"e", late}, {"l", late}, {"l", late}, {"o", 0}},
     {ext(27), 'h', 'e', 'l', 'l', 'o'}},
    {"Alt+P, Alt+_ then keys",
     {{"\x1bP", late}, {"a", late}, {"\x1b_", late}, {"b", 0}},
     {ext(25), 'a', ext(130), 'b'}},
    {"ESCDELAY raised: a slow sequence is whole",
     {{"\x1b", 250}, {"[1", 250}, {"~", 0}},
     {ext(otherScan::home)},
     300},
    {"ESCDELAY raised, still too late", {{"\x1b[1", 300}, {"~", 0}}, {ext(26), '1', '~'}, 300},
    {"a reply owed is read to its end",
     {{"\x1b]11;rgb:0000/", 300}, {"0000/0000\x07x", 0}},
     {'x'},
     KeyDecoder::escapeDelayMs,
     true},
    {"a reply owed that never ends is dropped in time",
     {{"\x1bP1$r", KeyDecoder::partialDelayMs}, {"x", 0}},
     {'x'},
     KeyDecoder::escapeDelayMs,
     true},
    {"a paste that pauses stays text",
     {{"\x1b[200~foo", 600}, {"\rbar", 1000}, {"\x1b", 800}, {"[201~\r", 0}},
     {pasted('f'), pasted('o'), pasted('o'), pasted('b'), pasted('a'), pasted('r'), keyEnter}},
    {"a character of a paste split by a pause",
     {{"\x1b[200~\xc3", 600}, {"\xa9\x1b[201~", 0}},
     {pasted(0x82)}},
    {"a paste whose end never comes, closed after its silence",
     {{"\x1b[200~a\r", KeyDecoder::pasteSilenceMs - 1},
      {"b\x1b", KeyDecoder::pasteSilenceMs},
      {"c\r", 0}},
     {pasted('a'), pasted('b'), 'c', keyEnter}},
    {"Alt with a character cut short in time, then one typed",
     {{"\x1b\xc3", KeyDecoder::partialDelayMs}, {"\xc3\xa9", 0}},
     {0x82}},
    {"a UTF-8 character cut short is dropped",
     {{"\xe2\x96", KeyDecoder::partialDelayMs},
      {"\x91"
       "b",
       0}},
     {'b'}},
};

TEST(KeyDecoder, EachByteInTimeOrTyped) {
    for (const auto& c : timedCases) {
        KeyDecoder decoder;
        decoder.setEscapeDelay(c.escapeDelay);
        if (c.repliesOwed) decoder.awaitReplies();
        for (const auto& step : c.steps) {
            decoder.feed(step.bytes);
            decoder.elapse(step.pauseMs);
        }
        decoder.elapse(KeyDecoder::pasteSilenceMs);
        EXPECT_EQ(drain(decoder), c.keys) << c.name;
        EXPECT_EQ(decoder.msUntilSettled(), -1) << c.name;
    }
}

TEST(KeyDecoder, WaitsAsLongAsWhatIsPendingAllows) {
    const struct {
        const char* name;
        std::string bytes;
        int ms;
    } waits[] = {
        {"a sequence", "\x1b[1", KeyDecoder::escapeDelayMs},
        {"Escape O", "\x1bO", KeyDecoder::escapeDelayMs},
        {"a UTF-8 character", "\xe2\x96", KeyDecoder::partialDelayMs},
        {"a paste", "\x1b[200~ab", KeyDecoder::pasteSilenceMs},
        {"an end bracket in a paste", "\x1b[200~ab\x1b[20", KeyDecoder::pasteSilenceMs},
    };
    for (const auto& w : waits) {
        KeyDecoder decoder;
        decoder.feed(w.bytes);
        EXPECT_EQ(decoder.msUntilSettled(), w.ms) << w.name;
    }
}

TEST(KeyDecoder, TerminfoSequences) {
    KeyDecoder decoder;
    // cons25 sends Escape [ M..S for F1..F7, which the built-in reading
    // takes differently (Escape [ P is F1 for xterm).
    const char* cons25[] = {"\x1b[M", "\x1b[N", "\x1b[O", "\x1b[P", "\x1b[Q", "\x1b[R", "\x1b[S"};
    for (int i = 0; i < 7; ++i) decoder.addSequence(cons25[i], ext(scan::f1 + i));
    // vt52 cursor keys are Escape and a letter, otherwise Alt+letter.
    decoder.addSequence(
        "\x1b"
        "A",
        ext(scan::up));
    // A longer entry whose start is already a whole sequence by the grammar.
    decoder.addSequence("\x1b[Zq", ext(scan::del));
    // Rejected: a one-byte key would steal Backspace.
    decoder.addSequence("\x08", ext(scan::left));
    decoder.addSequence("", ext(scan::left));

    decoder.feed(
        "\x1b[M\x1b[P\x1b[S\x1b"
        "A\x1b[Zq\x08\x1b[A");
    EXPECT_EQ(drain(decoder), (Inputs{ext(scan::f1), ext(scan::f4), ext(scan::f7), ext(scan::up),
                                      ext(scan::del), keyBackspace, ext(scan::up)}));
    decoder.feed("\x1b[Zx");
    EXPECT_EQ(drain(decoder), Inputs{}) << "left the table: swallowed";
    EXPECT_EQ(decoder.msUntilSettled(), -1);

    // Whole by the grammar, and the longer entry's next byte late: the key
    // the grammar gives, then the late byte afresh.
    decoder.addSequence("\x1bxy", ext(scan::del));
    decoder.feed("\x1bx");
    decoder.elapse(KeyDecoder::escapeDelayMs);
    decoder.feed('y');
    EXPECT_EQ(drain(decoder), (Inputs{altX, 'y'}));
}

}  // namespace
