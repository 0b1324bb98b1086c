// The code page 437 line characters that frames and menu boxes draw their borders with.
#pragma once

#include <cstdint>

struct TBoxChars {
    std::uint8_t Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight;
};

inline constexpr TBoxChars kDoubleBox{205, 186, 201, 187, 200, 188};  // ═ ║ ╔ ╗ ╚ ╝
inline constexpr TBoxChars kSingleBox{196, 179, 218, 191, 192, 217};  // ─ │ ┌ ┐ └ ┘

// The mark behind a menu item that opens a submenu.
inline constexpr std::uint8_t kSubMenuMark = 16;  // ►
