// How the screen's code page 437 characters are shown on a terminal that cannot show Unicode:
// through the terminal's line-drawing set where it has the shape, else as a plain ASCII stand-in.
#pragma once

#include <cstdint>

struct TNarrowGlyph {
    // The VT100 line-drawing character ("q" for ─, "l" for ┌ ...), or 0 when that set has none.
    // Double lines become single ones there.
    char Acs = 0;
    // The printable ASCII character that stands for it without line drawing.
    char Ascii = '?';
};

TNarrowGlyph NarrowGlyph(std::uint8_t ch);
