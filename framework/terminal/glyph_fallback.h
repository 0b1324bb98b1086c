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
    // A block of the foreground colour (full or half): without a glyph for it, a blank drawn in
    // the foreground colour keeps it visible where the ASCII stand-in would be a blank.
    bool Block = false;
};

TNarrowGlyph NarrowGlyph(std::uint8_t ch);
