// The sixteen classic colours by value: their nearest colours on 256-colour terminals, exact
// values on direct-colour ones, and the terminal's own colours on 16 and 8, as the cell writer
// sends them for real terminfo entries.
#include <gtest/gtest.h>

#include <string>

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
        {"WhiteOnLightGrey8", 8, false, 0x7F, {TCellLook::kBold, 7, 7}},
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

struct SentCase {
    const char* Term;
    std::uint8_t Attr;
    std::string Sequence;  // sets the cell's attributes and colours
};

TEST(ColourValues, SentInTheTerminalsOwnForm) {
    const SentCase cases[] = {
        {"xterm-256color", 0x7F, "\x1b[0;38;5;231;48;5;248m"},
        {"konsole-256color", 0x7F, "\x1b[0;38;5;231;48;5;248m"},
        {"alacritty", 0x72, "\x1b[0;38;5;34;48;5;248m"},
        {"xterm-direct", 0x7F, "\x1b[0;38:2::255:255:255;48:2::170:170:170m"},
        {"xterm-direct", 0x00, "\x1b[0;38:2::0:0:0;48:2::0:0:0m"},
        {"xterm", 0x7F, "\x1b[0;1;37;47m"},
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
