// What a terminal is sent for each of the 80x25 screen's attributes and
// glyphs: the colour settings and attributes of each DOS attribute, and the
// bytes of each code page 437 glyph and file letter, built once from the
// terminal's description. The screen writer sends them; it decides nothing
// about how a cell looks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// How the sixteen DOS colours are drawn. ansi: the terminal's own sixteen (or
// eight, bright as bold); table256: the nearest entries of the 256-colour
// table; direct: their exact values (38;2;r;g;b); none: without colours.
enum class Palette { none, ansi, table256, direct };

// The form a terminal gets: colours (terminfo's colors), rgb (its RGB flag),
// xterm (the terminal is xterm itself, or mlterm: both draw 256 colours
// whatever their TERM says), and the settings COLORTERM,
// VARNOSET_PALETTE and NO_COLOR (null if unset).
Palette choosePalette(int colours, bool rgb, const char* colorTerm, bool xterm, const char* choice,
                      const char* noColor);
// A DOS colour (0-15) as 0xRRGGBB, and the entry of the 256-colour table
// (16-255, whose values every such terminal shares) nearest to it.
int dosColourRgb(int colour);
int nearest256(int rgb);

// A terminal's description, as its terminfo entry gives it. An empty string is
// a capability the terminal lacks.
struct TerminalStrings {
    // Cursor motion; cup, hpa, vpa and the counted forms take parameters.
    std::string cup, home, cr, hpa, vpa, cuf, cub, cuu, cud, cuf1, cub1, cuu1, cud1;
    std::string clear, el, ech;
    std::string sgr0, setaf, setab, bold, blink, reverse;
    std::string civis, cnorm, cvvis;
    std::string smacs, rmacs, acsc, enacs;
    int colours = 0;
    Palette palette = Palette::ansi;  // used where colours and setaf allow
    bool backColourErase = false;     // bce: an erase fills with the current background
    bool autoMargins = true;          // am
    bool newlineGlitch = true;        // xenl: the last column waits to wrap
    bool utf8 = true;                 // the terminal shows UTF-8 (the locale says so)
    // Fills in a parameterised string; the terminal backend passes tiparm.
    std::function<std::string(const std::string& text, int first, int second)> expand;
    // Columns a code point takes (wcwidth); unset, each takes one.
    std::function<int(char32_t)> glyphWidth;
};

// The ASCII look-alike of a code page 437 byte, for terminals without UTF-8.
char asciiGlyph(std::uint8_t byte);
// The VT100 line-drawing letter (as in acsc) that shows a byte, or 0.
char lineDrawingLetter(std::uint8_t byte);

class ScreenTables {
  public:
    // How a cell's attribute is shown: colour keys (-1 without colours; equal
    // keys send the same colour) and the attributes set.
    struct Look {
        int fg = -1, bg = -1;
        bool bold = false, blink = false, reverse = false;
    };
    // A cell's glyph: its byte, or 256 + the byte for file text whose glyph in
    // the file's code page is not 437's.
    using GlyphNumber = std::uint16_t;
    static constexpr int glyphCount = 512;
    struct Glyph {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;
        bool alternate = false;  // drawn in the alternate character set
        bool blank = false;      // shows nothing but its background
        std::string_view text() const { return {bytes.data(), length}; }
    };

    explicit ScreenTables(const TerminalStrings& t);

    // Whether colours are sent, and whether line drawing goes through the
    // alternate character set.
    bool colour() const { return colour_; }
    bool acs() const { return acs_; }
    // How text in the attribute is shown; lookOf: any byte, pictures too.
    const Look& look(std::uint8_t attribute) const { return looks_[attribute]; }
    const Look& lookOf(std::uint8_t byte, std::uint8_t attribute) const;
    // A file's letter (a glyph past 255) is never one of 437's pictures.
    const Look& glyphLook(GlyphNumber glyph, std::uint8_t attribute) const;
    const Glyph& glyph(GlyphNumber number) const { return glyphs_[number]; }
    // The colour settings by key (a DOS colour number).
    const std::string& foreground(int key) const { return foreground_[key]; }
    const std::string& background(int key) const { return background_[key]; }

  private:
    // The colour key of each DOS colour: the first with the same setting.
    struct ColourKeys {
        std::array<int, 16> foreground{}, background{};
    };
    ColourKeys buildColours(const TerminalStrings& t, Palette palette);
    void buildLooks(const TerminalStrings& t, Palette palette, const ColourKeys& keys);
    void buildGlyphs(const TerminalStrings& t);

    bool colour_ = false;
    bool acs_ = false;
    std::array<Look, 256> looks_{};
    std::array<Look, 256> pictureLooks_{};  // blocks and shades
    std::array<Glyph, glyphCount> glyphs_{};
    std::array<std::string, 16> foreground_, background_;
};
