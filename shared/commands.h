// The program's own commands, raised by the menu and the hot keys and dispatched by the
// application.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t cmAbout = 100;
inline constexpr std::uint16_t cmProgramInfo = 101;
inline constexpr std::uint16_t cmBeginMake = 102;
