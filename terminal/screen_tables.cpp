#include "terminal/screen_tables.h"

#include <algorithm>

#include "console/code_page.h"
#include "console/cp437.h"

namespace {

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

// DOS colour numbers to ANSI: DOS puts blue at 1 and red at 4, ANSI the
// other way round; likewise cyan and brown (yellow).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Blocks and shades: pictures rather than text.
bool isPicture(std::uint8_t byte) {
    return (byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF);
}

// The 256-colour table's form is the same everywhere, whatever setaf a
// description that knows only eight colours gives.
std::string tableColour(bool foreground, int index) {
    return std::string(foreground ? "\x1b[38;5;" : "\x1b[48;5;") + std::to_string(index) + 'm';
}

std::string directColour(bool foreground, int rgb) {
    return std::string(foreground ? "\x1b[38;2;" : "\x1b[48;2;") + std::to_string(rgb >> 16) + ';' +
           std::to_string((rgb >> 8) & 0xFF) + ';' + std::to_string(rgb & 0xFF) + 'm';
}

}  // namespace

Palette choosePalette(int colours, bool rgb, const char* colorTerm, bool xterm, const char* choice,
                      const char* noColor) {
    auto is = [](const char* value, std::string_view wanted) {
        return value != nullptr && wanted == value;
    };
    // The convention: set to anything but the empty string.
    if (noColor != nullptr && *noColor != '\0') return Palette::none;
    if (colours < 8) return Palette::none;
    if (is(choice, "terminal")) return Palette::ansi;
    if (rgb || is(colorTerm, "truecolor") || is(colorTerm, "24bit")) return Palette::direct;
    // xterm itself has the table whatever its TERM (by default "xterm", of
    // eight colours) says.
    return colours >= 256 || xterm ? Palette::table256 : Palette::ansi;
}

int dosColourRgb(int colour) {
    // The CGA values: two thirds for a colour, one third more when bright,
    // and brown's green halved.
    constexpr int values[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return values[colour & 15];
}

int nearest256(int rgb) {
    // 16-231 a 6x6x6 cube, 232-255 a grey ramp; 0-15 are the terminal's own.
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto value = [&](int index) {
        if (index >= 232) {
            const int grey = 8 + 10 * (index - 232);
            return grey << 16 | grey << 8 | grey;
        }
        const int i = index - 16;
        return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
    };
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index < 256; ++index) {
        const int v = value(index);
        long distance = 0;
        for (const int shift : {16, 8, 0}) {
            const long d = ((v >> shift) & 0xFF) - ((rgb >> shift) & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

char asciiGlyph(std::uint8_t byte) {
    return asciiGlyphs[byte];
}

char lineDrawingLetter(std::uint8_t byte) {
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

ScreenTables::ScreenTables(const TerminalStrings& t) {
    Palette palette = t.palette;
    if (t.colours < 8 || t.setaf.empty() || t.setab.empty() || !t.expand) palette = Palette::none;
    colour_ = palette != Palette::none;
    acs_ = !t.utf8 && !t.smacs.empty() && !t.rmacs.empty() && !t.acsc.empty();
    const ColourKeys keys = buildColours(t, palette);
    buildLooks(t, palette, keys);
    buildGlyphs(t);
}

// The colour settings of each DOS colour; the key of a colour is the first
// one with the same setting, so equal settings are never resent.
ScreenTables::ColourKeys ScreenTables::buildColours(const TerminalStrings& t, Palette palette) {
    ColourKeys keys;
    auto& [foregroundKey, backgroundKey] = keys;
    for (int c = 0; c < 16 && colour_; ++c) {
        const int rgb = dosColourRgb(c);
        std::string fg, bg;
        if (palette == Palette::direct) {
            fg = directColour(true, rgb);
            bg = directColour(false, rgb);
        } else if (palette == Palette::table256) {
            fg = tableColour(true, nearest256(rgb));
            bg = tableColour(false, nearest256(rgb));
        } else {
            const int bright = (c & 8) != 0 && t.colours >= 16 ? 8 : 0;
            fg = t.expand(t.setaf, ansiColour[c & 7] + bright, 0);
            bg = t.expand(t.setab, ansiColour[c & 7], 0);
        }
        foreground_[c] = fg;
        background_[c] = bg;
        foregroundKey[c] = backgroundKey[c] = c;
        for (int earlier = c - 1; earlier >= 0; --earlier) {
            if (foreground_[earlier] == fg) foregroundKey[c] = earlier;
            if (background_[earlier] == bg) backgroundKey[c] = earlier;
        }
    }
    return keys;
}

// The look of each attribute, for text and for blocks and shades.
void ScreenTables::buildLooks(const TerminalStrings& t, Palette palette, const ColourKeys& keys) {
    const auto& [foregroundKey, backgroundKey] = keys;
    // Only the reset turns an attribute off: without it none is used.
    const bool canReset = !t.sgr0.empty();
    const bool canBold = canReset && !t.bold.empty();
    const bool canBlink = canReset && !t.blink.empty();
    const bool canReverse = canReset && !t.reverse.empty();
    for (int a = 0; a < 256; ++a) {
        Look& look = looks_[a];
        const int foreground = a & 0x0F;
        const int background = (a >> 4) & 0x07;
        const bool bright = (foreground & 8) != 0;
        look.blink = canBlink && (a & 0x80) != 0;
        if (colour_) {
            look.fg = foregroundKey[foreground];
            look.bg = backgroundKey[background];
            // Eight colours: a bright foreground is the bold form of its colour.
            look.bold = canBold && bright && palette == Palette::ansi && t.colours < 16;
        } else {
            // Light backgrounds (those with green in them: green, cyan, brown,
            // light grey) are reverse, dark ones plain. Bright text is bold,
            // but not on blue, red or magenta: a chooser marks its button by
            // a black inner part within blue, and only the bold shows it.
            const bool light = (background & 2) != 0;
            look.reverse = canReverse && light;
            look.bold = canBold && bright && (light || background == 0);
        }
    }

    // Eight colours: bright text on its own colour (white on light grey)
    // would be bold on the same colour, which mlterm draws all but alike:
    // black keeps it readable. Blocks and shades keep their colour, as they
    // make pictures (the logo) whose halves must differ.
    pictureLooks_ = looks_;
    if (colour_ && palette == Palette::ansi && t.colours < 16) {
        for (int a = 0; a < 256; ++a) {
            const int foreground = a & 0x0F, background = (a >> 4) & 0x07;
            if ((foreground & 8) && background != 0 && (foreground & 7) == background)
                looks_[a].fg = foregroundKey[0];
        }
    }
}

// What each glyph sends: UTF-8, an ASCII look-alike, or a letter of the
// alternate character set.
void ScreenTables::buildGlyphs(const TerminalStrings& t) {
    // The line-drawing letters this terminal has, and the byte it takes for each.
    std::array<char, 128> alternate{};
    if (acs_) {
        for (std::size_t i = 0; i + 1 < t.acsc.size(); i += 2) {
            const auto letter = static_cast<unsigned char>(t.acsc[i]);
            if (letter < 128) alternate[letter] = t.acsc[i + 1];
        }
    }
    for (int g = 0; g < glyphCount; ++g) {
        const auto byte = static_cast<std::uint8_t>(g);
        const bool fileText = g >= 256;
        Glyph& glyph = glyphs_[g];
        const char32_t codePoint = cellCodePoint(byte, fileText);
        // The file's letters have no look-alike of their own here.
        std::string text(1, !fileText ? asciiGlyphs[byte] : codePoint < 0x80 ? byte : '?');
        glyph.blank = fileText ? codePoint == ' ' || codePoint == 0xA0 : isBlankCell(byte);
        if (glyph.blank) {
            text = " ";
        } else if (t.utf8) {
            // A glyph the C library does not call one column wide would shift
            // the rest of the row.
            if (!t.glyphWidth || t.glyphWidth(codePoint) == 1) text = codePointToUtf8(codePoint);
        } else if (const char letter = lineDrawingLetter(byte);
                   !fileText && letter != 0 && alternate[static_cast<unsigned char>(letter)] != 0) {
            text = std::string(1, alternate[static_cast<unsigned char>(letter)]);
            glyph.alternate = true;
        }
        glyph.length = static_cast<std::uint8_t>(std::min(text.size(), glyph.bytes.size()));
        std::copy_n(text.begin(), glyph.length, glyph.bytes.begin());
    }
}

const ScreenTables::Look& ScreenTables::lookOf(std::uint8_t byte, std::uint8_t attribute) const {
    return isPicture(byte) ? pictureLooks_[attribute] : looks_[attribute];
}

const ScreenTables::Look& ScreenTables::glyphLook(GlyphNumber glyph, std::uint8_t attribute) const {
    return glyph < 256 ? lookOf(static_cast<std::uint8_t>(glyph), attribute) : looks_[attribute];
}
