// The screen's glyphs on the terminal: code page 437 to Unicode and back for the characters the
// program draws, and their line-drawing and ASCII forms for terminals without Unicode.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "framework/cp437.h"
#include "framework/terminal/glyph_fallback.h"
#include "framework/terminal/terminal_codes.h"
#include "support/scoped_locale.h"

namespace {

struct Glyph {
    std::uint8_t Byte;
    char32_t Unicode;
    char Acs;    // VT100 line-drawing letter, 0 for none
    char Ascii;  // stand-in without line drawing
};

// Every glyph the program's screens use.
constexpr Glyph kDrawn[] = {
    {176, U'░', 'a', ':'},                                                // desktop
    {205, U'═', 'q', '='}, {186, U'║', 'x', '|'}, {201, U'╔', 'l', '+'},  // active frame
    {187, U'╗', 'k', '+'}, {200, U'╚', 'm', '+'}, {188, U'╝', 'j', '+'},
    {196, U'─', 'q', '-'}, {179, U'│', 'x', '|'}, {218, U'┌', 'l', '+'},  // passive frame
    {191, U'┐', 'k', '+'}, {192, U'└', 'm', '+'}, {217, U'┘', 'j', '+'},
    {195, U'├', 't', '+'}, {180, U'┤', 'u', '+'},  // separators
    {254, U'■', '`', '#'},                         // close icon
    {220, U'▄', 0, ' '},   {223, U'▀', 0, ' '},    // button shadow
    {16, U'►', '+', '>'},  {17, U'◄', ',', '<'},   // scroll marks
};

TEST(Glyphs, DrawnGlyphsRoundTripThroughUnicode) {
    for (const Glyph& g : kDrawn) {
        EXPECT_EQ(Cp437ToUnicode(g.Byte), g.Unicode) << int{g.Byte};
        EXPECT_EQ(UnicodeToCp437(g.Unicode), g.Byte) << int{g.Byte};
    }
}

TEST(Glyphs, EveryByteComesBackFromItsUnicodeCharacter) {
    // Typed text is mapped back through the same table, so it must be one to one.
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << b;
    }
}

TEST(Glyphs, DrawnGlyphsHaveLineDrawingAndAsciiForms) {
    for (const Glyph& g : kDrawn) {
        const TNarrowGlyph narrow = NarrowGlyph(g.Byte);
        EXPECT_EQ(narrow.Acs, g.Acs) << int{g.Byte};
        EXPECT_EQ(narrow.Ascii, g.Ascii) << int{g.Byte};
    }
}

TEST(Glyphs, AsciiFormsArePrintableAndAsciiStaysItself) {
    for (int b = 0; b < 256; ++b) {
        const TNarrowGlyph narrow = NarrowGlyph(static_cast<std::uint8_t>(b));
        EXPECT_GE(narrow.Ascii, 0x20) << b;
        EXPECT_LE(narrow.Ascii, 0x7E) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(narrow.Ascii, b);
            EXPECT_EQ(narrow.Acs, 0) << b;
        }
    }
}

// How a character is sent, by what the terminal has: Unicode, the line-drawing set (xterm's,
// which has no solid block), or neither.
enum class TKind { Unicode, LineDrawing, Ascii };

struct SentCase {
    std::uint8_t Byte;
    TKind Kind;
    std::string Bytes;
    bool LineDrawing;
    bool BlankInForeground;
};

TEST(Glyphs, BlocksWithoutAGlyphStayVisibleAsBlanksInTheirColour) {
    const SentCase cases[] = {
        {220, TKind::Unicode, "\xe2\x96\x84", false, false},
        {220, TKind::LineDrawing, " ", false, true},  // the button shadow
        {223, TKind::LineDrawing, " ", false, true},
        {220, TKind::Ascii, " ", false, true},
        {223, TKind::Ascii, " ", false, true},
        {219, TKind::LineDrawing, " ", false, true},  // no solid block in xterm's set
        {221, TKind::Ascii, " ", false, true},
        {176, TKind::LineDrawing, "a", true, false},
        {176, TKind::Ascii, ":", false, false},
        {196, TKind::LineDrawing, "q", true, false},
        {' ', TKind::Ascii, " ", false, false},  // a real blank stays one
        {255, TKind::Ascii, " ", false, false},
        {'A', TKind::LineDrawing, "A", false, false},
    };
    for (const SentCase& c : cases) {
        SCOPED_TRACE(int{c.Byte});
        TTerminalTraits traits;
        traits.Utf8 = c.Kind == TKind::Unicode;
        const TScopedLocale locale(traits.Utf8 ? "C.UTF-8" : "C");
        if (c.Kind == TKind::LineDrawing) {
            for (const char ch : std::string("`afgijklmnopqrstuvwxyz{|}~")) {
                traits.AcsMap[static_cast<unsigned char>(ch)] = ch;
            }
        }
        const TGlyphCode glyph = CellGlyph(c.Byte, traits);
        EXPECT_EQ(glyph.Bytes, c.Bytes);
        EXPECT_EQ(glyph.LineDrawing, c.LineDrawing);
        EXPECT_EQ(glyph.BlankInForeground, c.BlankInForeground);
    }
}

}  // namespace
