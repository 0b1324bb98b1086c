// TScreenBuffer: the back buffer views paint into, a grid of cells that each hold a code page 437
// byte and a colour attribute (background in the high nibble, foreground in the low one).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry.h"

struct TCell {
    std::uint8_t Char = ' ';
    std::uint8_t Attr = 0x07;
    friend bool operator==(const TCell&, const TCell&) = default;
};

class TScreenBuffer {
  public:
    TScreenBuffer() = default;
    TScreenBuffer(int width, int height) { Resize(width, height); }

    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    TRect Extent() const { return TRect(0, 0, width_, height_); }

    TCell& At(int x, int y) { return cells_[Index(x, y)]; }
    const TCell& At(int x, int y) const { return cells_[Index(x, y)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void Fill(TCell cell);
    // Copies the cells of `area` (clipped to both buffers) from `from`, row by row.
    void CopyArea(const TScreenBuffer& from, const TRect& area);

    // The part that may differ from the frame handed to the screen before: whoever paints the
    // buffer says so before handing it over. After a Resize it is the whole buffer.
    TRect Changed() const { return changed_; }
    void SetChanged(const TRect& area) { changed_ = area; }

    // The same size and the same cells.
    friend bool operator==(const TScreenBuffer& l, const TScreenBuffer& r) {
        return l.width_ == r.width_ && l.height_ == r.height_ && l.cells_ == r.cells_;
    }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<TCell> cells_;
    TRect changed_;
};
