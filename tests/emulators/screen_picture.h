// A screenshot of a terminal emulator's window as RGB pixels, and what it shows in the
// character cells of the terminal's grid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};
std::string ToString(TRgb colour);

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double Contrast(TRgb a, TRgb b);

// What a character cell shows: the colour most of its pixels have (the background), and the one
// most of the others have (the character's), which is the background again in a blank cell.
struct TCellInk {
    TRgb Ground;
    TRgb Ink;
    double Contrast() const { return ::Contrast(Ground, Ink); }
};

// Where the terminal's cells lie in the window, in pixels.
struct TCellGrid {
    int Left = 0;
    int Top = 0;
    int CellWidth = 0;
    int CellHeight = 0;
};

class TScreenPicture {
  public:
    // Reads a binary PPM (P6, 8 bits a channel); nullopt when it is none.
    static std::optional<TScreenPicture> FromPpm(const std::string& bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    TRgb At(int x, int y) const;

    // The smallest rectangle that holds every pixel of `colour`, as a grid of `columns` x `rows`
    // cells; nullopt when the colour does not show or the rectangle does not split evenly.
    std::optional<TCellGrid> GridOf(TRgb colour, int columns, int rows) const;
    // The share of the pixels of cell (column, row) that have `colour`.
    double CellShare(const TCellGrid& grid, int column, int row, TRgb colour) const;
    // The colour most of the cell's pixels have.
    TRgb CellColour(const TCellGrid& grid, int column, int row) const;
    TCellInk CellInk(const TCellGrid& grid, int column, int row) const;
    // Whether the cell is blank: all but a few stray pixels in `colour`.
    bool CellIsBlankIn(const TCellGrid& grid, int column, int row, TRgb colour) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};
