#include "framework/terminal/terminal_codes.h"

#include <algorithm>
#include <cwchar>

#include "framework/cp437.h"
#include "framework/terminal/glyph_fallback.h"
#include "framework/terminal/terminfo.h"

// Curses last: it defines macros that would clash with names above.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// The PC's colour numbers (blue 1, red 4) as the terminal's numbers (red 1, blue 4), and back:
// the same exchange both ways.
constexpr std::array<std::int8_t, 8> kTerminalColor = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                       COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                       COLOR_YELLOW, COLOR_WHITE};

}  // namespace

// On 16 colours the bright ones are colours 8 to 15; on 8 colours a bright foreground is the bold
// form of its base colour and the background is always one of the first eight; in monochrome a
// light background is reverse video and a bright foreground bold.
TCellLook CellLook(std::uint8_t attr, const TTerminalTraits& traits) {
    TCellLook look;
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    if (!traits.Colors) {
        if (bg == 7 || bg >= 8) look.Rendition |= TCellLook::kReverse;
        if (fg >= 8) look.Rendition |= TCellLook::kBold;
        return look;
    }
    look.Foreground = kTerminalColor[fg & 7];
    look.Background = kTerminalColor[bg & 7];
    if (traits.ColorCount >= 16) {
        look.Foreground = static_cast<std::int8_t>(look.Foreground + (fg & 8));
        look.Background = static_cast<std::int8_t>(look.Background + (bg & 8));
    } else if (fg >= 8) {
        look.Rendition |= TCellLook::kBold;
    }
    return look;
}

TGlyphCode CellGlyph(std::uint8_t ch, const TTerminalTraits& traits) {
    if (traits.Utf8) {
        // A glyph the locale would not show in exactly one column is not risked.
        if (wcwidth(static_cast<wchar_t>(Cp437ToUnicode(ch))) == 1) return {Cp437ToUtf8(ch)};
        return {std::string(1, NarrowGlyph(ch).Ascii)};
    }
    const TNarrowGlyph glyph = NarrowGlyph(ch);
    const char acs =
        glyph.Acs != 0 ? traits.AcsMap[static_cast<unsigned char>(glyph.Acs) & 0x7F] : 0;
    if (acs != 0) return {std::string(1, acs), true};
    return {std::string(1, glyph.Ascii)};
}

TCellWriter BuildCellWriter(const TTerminalTraits& traits) {
    TTerminalCodes codes;
    const char* cup = Capability("cup");
    codes.MoveTo = [cup](int row, int col) { return Expanded(tparm(cup, row, col)); };
    if (const char* hpa = Capability("hpa")) {
        codes.ToColumn = [hpa](int col) { return Expanded(tparm(hpa, col)); };
    }
    if (const char* vpa = Capability("vpa")) {
        codes.ToRow = [vpa](int row) { return Expanded(tparm(vpa, row)); };
    }
    if (const char* cuf = Capability("cuf")) {
        codes.Right = [cuf](int count) { return Expanded(tparm(cuf, count)); };
    }
    codes.Home = Expanded(Capability("home"));
    codes.CarriageReturn = Expanded(Capability("cr"));
    codes.Left = Expanded(Capability("cub1"));
    codes.LineDrawingOn = Expanded(Capability("smacs"));
    codes.LineDrawingOff = Expanded(Capability("rmacs"));
    const char* sgr = Capability("sgr");
    const std::string sgr0 = Expanded(Capability("sgr0"));
    for (std::size_t i = 0; i < codes.Rendition.size(); ++i) {
        const long bold = (i & TCellLook::kBold) ? 1 : 0;
        const long reverse = (i & TCellLook::kReverse) ? 1 : 0;
        const long acs = (i & TCellLook::kLineDrawing) ? 1 : 0;
        if (i == 0 && !sgr0.empty()) {
            codes.Rendition[i] = sgr0;
        } else if (sgr != nullptr) {
            codes.Rendition[i] = Expanded(tparm(sgr, 0L, 0L, reverse, 0L, 0L, bold, 0L, 0L, acs));
        } else {
            // All off, then the ones wanted; the line-drawing set is switched on its own.
            std::string& text = codes.Rendition[i];
            text = codes.LineDrawingOff + sgr0;
            if (bold) text += Expanded(Capability("bold"));
            if (reverse) text += Expanded(Capability("rev"));
            if (acs) text += codes.LineDrawingOn;
        }
    }
    if (traits.Colors) {
        const char* setaf = Capability("setaf");
        const char* setab = Capability("setab");
        const char* setf = Capability("setf");
        const char* setb = Capability("setb");
        for (int n = 0; n < std::min(traits.ColorCount, 16); ++n) {
            // The older forms take the PC's numbers.
            const int pc = kTerminalColor[n & 7] + (n & 8);
            const auto index = static_cast<std::size_t>(n);
            codes.Foreground[index] = setaf != nullptr  ? Expanded(tparm(setaf, n))
                                      : setf != nullptr ? Expanded(tparm(setf, pc))
                                                        : std::string();
            codes.Background[index] = setab != nullptr  ? Expanded(tparm(setab, n))
                                      : setb != nullptr ? Expanded(tparm(setb, pc))
                                                        : std::string();
        }
    }
    codes.ShowCursor = traits.CursorNormal;
    codes.HideCursor = Expanded(Capability("civis"));
    codes.LastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    codes.MarginsOff = Expanded(Capability("rmam"));
    codes.MarginsOn = Expanded(Capability("smam"));
    if (codes.MarginsOn.empty()) codes.MarginsOff.clear();

    std::array<TCellLook, 256> looks{};
    std::array<TGlyphCode, 256> glyphs{};
    for (std::size_t i = 0; i < 256; ++i) {
        looks[i] = CellLook(static_cast<std::uint8_t>(i), traits);
        glyphs[i] = CellGlyph(static_cast<std::uint8_t>(i), traits);
    }
    return TCellWriter(std::move(codes), looks, glyphs);
}
