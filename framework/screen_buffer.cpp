/*
 * Sizes, fills and copies the grid of cells, kept row after row in one vector whose length matches
 * width_ times height_.
 */
#include "framework/screen_buffer.h"

#include <algorithm>
#include <cstring>

void TScreenBuffer::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // Blanks every cell, even when the size stays the same.
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), TCell{});
    changed_ = Extent();
}

void TScreenBuffer::Fill(TCell cell) {
    std::fill(cells_.begin(), cells_.end(), cell);
}

void TScreenBuffer::CopyArea(const TScreenBuffer& from, const TRect& area) {
    TRect r = area;
    r.Intersect(Extent());
    r.Intersect(from.Extent());
    // Past this point the row width is positive.
    if (r.Empty()) return;
    const std::size_t rowBytes = sizeof(TCell) * static_cast<std::size_t>(r.b.x - r.a.x);
    for (int y = r.a.y; y < r.b.y; ++y) std::memcpy(&At(r.a.x, y), &from.At(r.a.x, y), rowBytes);
}
