// Code page 437, the character set of the back buffer, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character that code page 437 byte `ch` shows.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The code page 437 byte that shows `cp`, or -1 when code page 437 has no such character.
int UnicodeToCp437(char32_t cp);
// Cp437ToUnicode as UTF-8.
std::string Cp437ToUtf8(std::uint8_t ch);
