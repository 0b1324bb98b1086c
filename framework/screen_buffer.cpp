#include "framework/screen_buffer.h"

#include <algorithm>

void TScreenBuffer::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), TCell{});
    changed_ = Extent();
}

void TScreenBuffer::Fill(TCell cell) {
    std::fill(cells_.begin(), cells_.end(), cell);
}
