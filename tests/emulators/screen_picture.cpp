/*
 * Decodes a PPM screenshot into a flat array of RGB bytes and answers questions about its pixels,
 * cell by cell. GridOf finds the grid from the area that one known colour covers, and the cell
 * methods then take such a grid to turn a column and row, both counted from 0, into a range of
 * pixels. They read through At, so the part of a cell that lies outside the picture counts as
 * black instead of failing.
 */
#include "emulators/screen_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// The next number of a PPM header, skipping blanks and comments; -1 when there is none.
long HeaderNumber(const std::string& bytes, std::size_t& at) {
    for (;;) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return -1;
    long value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
        value = value * 10 + (bytes[at] - '0');
        // With each number at most 100000, width * height * 3 stays within 3 * 10^10, which a
        // 64-bit long holds.
        if (value > 100000) return -1;
        ++at;
    }
    return value;
}

}  // namespace

std::string ToString(TRgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.R, colour.G, colour.B);
    return text;
}

std::optional<TScreenPicture> TScreenPicture::FromPpm(const std::string& bytes) {
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return std::nullopt;
    std::size_t at = 2;
    const long width = HeaderNumber(bytes, at);
    const long height = HeaderNumber(bytes, at);
    const long maxValue = HeaderNumber(bytes, at);
    if (width <= 0 || height <= 0 || maxValue != 255 || at >= bytes.size()) return std::nullopt;
    ++at;  // the one blank after the header
    const auto size = static_cast<std::size_t>(width * height * 3);
    // The header check keeps `at` within the bytes, so the subtraction cannot wrap below zero.
    // Bytes after the pixels are ignored.
    if (bytes.size() - at < size) return std::nullopt;
    TScreenPicture picture;
    picture.width_ = static_cast<int>(width);
    picture.height_ = static_cast<int>(height);
    picture.rgb_.assign(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + size));
    return picture;
}

TRgb TScreenPicture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Rows lie one after another, three bytes a pixel: in a picture 10 wide, (2, 1) starts at (1 *
    // 10 + 2) * 3 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

std::optional<TCellGrid> TScreenPicture::GridOf(TRgb colour, int columns, int rows) const {
    // The bounds start inside out, so the first match sets all four; right is still -1 when
    // nothing matched.
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (At(x, y) != colour) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0 || columns <= 0 || rows <= 0) return std::nullopt;
    // Both edges belong to the rectangle: from x = 5 to 804 it is 800 pixels wide, so 80 columns
    // get 10 each, while 801 pixels would give nullopt.
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    if (width % columns != 0 || height % rows != 0) return std::nullopt;
    return TCellGrid{left, top, width / columns, height / rows};
}

double TScreenPicture::CellShare(const TCellGrid& grid, int column, int row, TRgb colour) const {
    const int x0 = grid.Left + column * grid.CellWidth;
    const int y0 = grid.Top + row * grid.CellHeight;
    int same = 0;
    for (int y = y0; y < y0 + grid.CellHeight; ++y) {
        for (int x = x0; x < x0 + grid.CellWidth; ++x) same += At(x, y) == colour;
    }
    const int all = grid.CellWidth * grid.CellHeight;
    return all > 0 ? static_cast<double>(same) / all : 0.0;
}

TRgb TScreenPicture::CellColour(const TCellGrid& grid, int column, int row) const {
    std::map<std::uint32_t, int> counts;
    const int x0 = grid.Left + column * grid.CellWidth;
    const int y0 = grid.Top + row * grid.CellHeight;
    for (int y = y0; y < y0 + grid.CellHeight; ++y) {
        for (int x = x0; x < x0 + grid.CellWidth; ++x) {
            const TRgb c = At(x, y);
            // The three channels are packed into one map key: 12, 34 and 56 in hex become
            // 0x123456.
            ++counts[(std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B];
        }
    }
    std::uint32_t best = 0;
    int most = -1;
    // The map runs from the lowest key up and only a higher count replaces the best, so in a tie
    // the smaller packed value wins: black before white.
    for (const auto& [packed, count] : counts) {
        if (count > most) {
            most = count;
            best = packed;
        }
    }
    return {static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
            static_cast<std::uint8_t>(best)};
}

double Contrast(TRgb a, TRgb b) {
    const auto luminance = [](TRgb c) {
        const auto channel = [](std::uint8_t v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter: white and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TCellInk TScreenPicture::CellInk(const TCellGrid& grid, int column, int row) const {
    const TRgb ground = CellColour(grid, column, row);
    std::map<std::uint32_t, int> counts;
    const int x0 = grid.Left + column * grid.CellWidth;
    const int y0 = grid.Top + row * grid.CellHeight;
    for (int y = y0; y < y0 + grid.CellHeight; ++y) {
        for (int x = x0; x < x0 + grid.CellWidth; ++x) {
            const TRgb c = At(x, y);
            if (c != ground) ++counts[(std::uint32_t{c.R} << 16) | (std::uint32_t{c.G} << 8) | c.B];
        }
    }
    // Both start as the background, so a cell of one single colour comes back with a contrast of
    // 1.
    TCellInk ink{ground, ground};
    int most = 0;
    for (const auto& [packed, count] : counts) {
        if (count > most) {
            most = count;
            ink.Ink = {static_cast<std::uint8_t>(packed >> 16),
                       static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
        }
    }
    return ink;
}

bool TScreenPicture::CellIsBlankIn(const TCellGrid& grid, int column, int row, TRgb colour) const {
    // In a cell of 10 x 20 pixels, 194 of the 200 must match, so up to 6 may differ.
    return CellShare(grid, column, row, colour) >= 0.97;
}
