// The cell writer for the current terminal: its control sequences from the terminfo entry, how
// each attribute byte looks there and how each code page 437 character is sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/terminal/cell_writer.h"

// What the terminal driver has found out about the terminal besides its sequences.
struct TTerminalTraits {
    bool Utf8 = false;    // the locale's character set is UTF-8
    bool Colors = false;  // the terminal sets colours
    int ColorCount = 0;
    // ColorCount came from the terminal's own answer, beyond what its terminfo entry says: the
    // colours go out in ECMA-48's forms (30-37 and 40-47, 90-97 and 100-107, 38;5;n and 48;5;n)
    // rather than by the entry's setaf and setab, which know only its eight.
    bool ColorsFromAnswer = false;
    // The terminal takes colours by their red, green and blue values (its terminfo entry's RGB
    // flag, or colours beyond 256 values). BuildCellWriter works this out from the entry for
    // its own copy of the traits; CellLook takes it as given.
    bool DirectColor = false;
    // The line-drawing characters the terminal has: what to send for each VT100 letter, 0 for
    // none.
    std::array<char, 128> AcsMap{};
    std::string CursorNormal;  // shows the cursor in its normal form
    // Where the terminal can change the cursor's shape: what makes the shown caret a block (for
    // overwriting), and what gives it the terminal's normal shape again; both empty elsewhere.
    std::string CaretBlock, CaretNormal;
};

// The classic text-mode colour `n` (0-15) as 0xRRGGBB.
int ClassicRgb(int n);

// The colour of the 256-colour terminals' 6x6x6 cube or grey ramp (16-255) nearest to `rgb`.
int Nearest256(int rgb);

// How the attribute byte `attr` (PC colours: foreground low nibble, background high) looks: on
// terminals with direct colour the classic colours by value, on 256 colours their nearest
// colours there, on 16 the terminal's own bright ones, on 8 bold for the bright foregrounds
// (with the exceptions that keep such a foreground apart from its background, see the source).
TCellLook CellLook(std::uint8_t attr, const TTerminalTraits& traits);

// How the code page 437 character `ch` is sent.
TGlyphCode CellGlyph(std::uint8_t ch, const TTerminalTraits& traits);

// The writer for the terminal whose terminfo entry is current.
TCellWriter BuildCellWriter(const TTerminalTraits& traits);
// The same into `writer`, in place.
void BuildCellWriter(const TTerminalTraits& traits, TCellWriter& writer);
