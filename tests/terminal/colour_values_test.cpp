// The sixteen classic colours by value: their nearest colours on 256-colour terminals, exact
// values on direct-colour ones, and the terminal's own colours on 16 and 8, as the cell writer
// sends them for real terminfo entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/terminal/cell_writer.h"
#include "framework/terminal/terminal_codes.h"

// Curses last: it defines macros that would clash with names above.
#include <ncursesw/term.h>

namespace {

TEST(ColourValues, ClassicColoursNearestOnTheCubeOrTheGreyRamp) {
    // black, blue, green, cyan, red, magenta, brown, light grey, then the bright eight
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int n = 0; n < 16; ++n) EXPECT_EQ(Nearest256(ClassicRgb(n)), expected[n]) << n;
}

struct LookCase {
    const char* Name = nullptr;
    int ColorCount = 0;
    bool Direct = false;
    std::uint8_t Attr = 0;
    TCellLook Expected;
};

TEST(ColourValues, LookOfAnAttributeByTheTerminalsColours) {
    constexpr int D = TCellLook::kDirect;
    const LookCase cases[] = {
        {"WhiteOnLightGrey256", 256, false, 0x7F, {0, 231, 248}},
        {"BlueOnLightGrey256", 256, false, 0x71, {0, 19, 248}},
        {"WhiteOnLightGreyDirect", 1 << 24, true, 0x7F, {0, D | 0xFFFFFF, D | 0xAAAAAA}},
        {"BrownOnBlackDirect", 1 << 24, true, 0x06, {0, D | 0xAA5500, D | 0}},
        {"WhiteOnLightGrey16", 16, false, 0x7F, {0, 15, 7}},
        {"BlueOnLightGrey16", 16, false, 0x71, {0, 4, 7}},
        // On 8 colours a bright foreground is bold, except where that would leave it on its own
        // base colour or light on light grey: there bold black on light grey, light grey on the
        // dark backgrounds, black on the other light ones.
        {"WhiteOnLightGrey8IsBoldBlack", 8, false, 0x7F, {TCellLook::kBold, 0, 7}},
        {"YellowOnLightGrey8IsBoldBlack", 8, false, 0x7E, {TCellLook::kBold, 0, 7}},
        {"LightGreenOnLightGrey8IsBoldBlack", 8, false, 0x7A, {TCellLook::kBold, 0, 7}},
        {"DarkGreyOnLightGrey8StaysBoldBlack", 8, false, 0x78, {TCellLook::kBold, 0, 7}},
        {"BlackOnLightGrey8", 8, false, 0x70, {0, 0, 7}},
        {"LightRedOnLightGrey8StaysBoldRed", 8, false, 0x7C, {TCellLook::kBold, 1, 7}},
        {"ShadowDarkGreyOnBlack8IsLightGrey", 8, false, 0x08, {0, 7, 0}},
        {"LightBlueOnBlue8IsLightGrey", 8, false, 0x19, {0, 7, 4}},
        {"LightGreenOnGreen8IsBlack", 8, false, 0x2A, {0, 0, 2}},
        {"WhiteOnBlue8StaysBold", 8, false, 0x1F, {TCellLook::kBold, 7, 4}},
        {"WhiteOnGreen8StaysBold", 8, false, 0x2F, {TCellLook::kBold, 7, 2}},
        {"LightBackgroundOn8IsItsBase", 8, false, 0xE1, {0, 4, 3}},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTerminalTraits traits;
        traits.Colors = true;
        traits.ColorCount = c.ColorCount;
        traits.DirectColor = c.Direct;
        EXPECT_EQ(CellLook(c.Attr, traits), c.Expected);
    }
}

// WCAG's contrast ratio of two colours 0xRRGGBB.
double Contrast(int a, int b) {
    const auto luminance = [](int rgb) {
        const auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
               0.0722 * channel(rgb & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// xterm's default palette, the terminal's colour numbers 0-15.
constexpr int kXtermPalette[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                   0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct PaletteCase {
    const char* Name;
    bool BoldBrightens;  // bold with colours 0-7 shows colours 8-15 (xterm), or only bold
};

// On an 8-colour terminal the frames, their titles and close icons, and the characters under a
// shadow stand at 2:1 at least against their background in xterm's default palette, whether or
// not bold brightens the colour.
TEST(ColourValues, FramesTitlesAndShadowsReadableOnEightColours) {
    const PaletteCase palettes[] = {{"BoldBrightens", true}, {"BoldOnlyBold", false}};
    const std::pair<const char*, std::uint8_t> cells[] = {
        {"active frame and its title", 0x7F},
        {"passive frame and its title", 0x70},
        {"close icon", 0x7A},
        {"shadow", 0x08},
    };
    TTerminalTraits traits;
    traits.Colors = true;
    traits.ColorCount = 8;
    for (const PaletteCase& palette : palettes) {
        for (const auto& [name, attr] : cells) {
            SCOPED_TRACE(std::string(palette.Name) + ", " + name);
            const TCellLook look = CellLook(attr, traits);
            ASSERT_GE(look.Foreground, 0);
            ASSERT_LT(look.Foreground, 8);
            const bool bright = palette.BoldBrightens && (look.Rendition & TCellLook::kBold) != 0;
            const int foreground = kXtermPalette[look.Foreground + (bright ? 8 : 0)];
            const int background = kXtermPalette[look.Background];
            EXPECT_GE(Contrast(foreground, background), 2.0);
        }
    }
}

struct SentCase {
    const char* Term;
    std::uint8_t Attr;
    std::string Sequence;    // sets the cell's attributes and colours
    int AnsweredColors = 0;  // the colours the terminal said it has, beyond its entry's
};

TEST(ColourValues, SentInTheTerminalsOwnForm) {
    const SentCase cases[] = {
        {"xterm-256color", 0x7F, "\x1b[0;38;5;231;48;5;248m"},
        {"konsole-256color", 0x7F, "\x1b[0;38;5;231;48;5;248m"},
        {"alacritty", 0x72, "\x1b[0;38;5;34;48;5;248m"},
        {"xterm-direct", 0x7F, "\x1b[0;38:2::255:255:255;48:2::170:170:170m"},
        {"xterm-direct", 0x00, "\x1b[0;38:2::0:0:0;48:2::0:0:0m"},
        {"xterm", 0x7F, "\x1b[0;1;30;47m"},
        // The terminal said it has 256 colours: the same as for xterm-256color.
        {"xterm", 0x7F, "\x1b[0;38;5;231;48;5;248m", 256},
        {"mlterm", 0x08, "\x1b[0;38;5;240;48;5;16m", 256},
        {"linux", 0x1E, "\x1b[0;1;33;44m"},
        {"rxvt-unicode-256color", 0x7F, "\x1b[0;38;5;231;48;5;248m"},
    };
    for (const SentCase& c : cases) {
        SCOPED_TRACE(std::string(c.Term) + " " + std::to_string(c.Attr));
        int status = 0;
        TERMINAL* const before = cur_term;
        ASSERT_EQ(setupterm(c.Term, -1, &status), 0);
        if (before != nullptr && before != cur_term) del_curterm(before);
        TTerminalTraits traits;
        traits.Colors = true;
        traits.ColorCount = tigetnum("colors");
        if (c.AnsweredColors != 0) {
            traits.ColorCount = c.AnsweredColors;
            traits.ColorsFromAnswer = true;
        }
        TCellWriter writer = BuildCellWriter(traits);
        TScreenBuffer frame(1, 1);
        frame.At(0, 0) = {'X', c.Attr};
        std::string out;
        writer.Update(TScreenBuffer(), frame, {1, 1}, {}, false, out);
        EXPECT_NE(out.find(c.Sequence + "\x1b[H"), std::string::npos)
            << testing::PrintToString(out);
    }
}

}  // namespace
