// The framework's 16-bit key codes. A plain character is its code page 437 byte in the low byte
// (with the scan code in the high byte where one exists); an Alt+letter holds the scan code in
// the high byte and 0 in the low byte.
#pragma once

#include <cstdint>

using TKeyCode = std::uint16_t;

inline constexpr TKeyCode kbNoKey = 0x0000;

inline constexpr TKeyCode kbEsc = 0x011B;
inline constexpr TKeyCode kbBack = 0x0E08;
inline constexpr TKeyCode kbTab = 0x0F09;
inline constexpr TKeyCode kbShiftTab = 0x0F00;
inline constexpr TKeyCode kbEnter = 0x1C0D;
inline constexpr TKeyCode kbCtrlY = 0x1519;
inline constexpr TKeyCode kbCtrlC = 0x2E03;
inline constexpr TKeyCode kbCtrlZ = 0x2C1A;
inline constexpr TKeyCode kbSpace = 0x3920;

inline constexpr TKeyCode kbAltQ = 0x1000, kbAltW = 0x1100, kbAltE = 0x1200, kbAltR = 0x1300;
inline constexpr TKeyCode kbAltT = 0x1400, kbAltY = 0x1500, kbAltU = 0x1600, kbAltI = 0x1700;
inline constexpr TKeyCode kbAltO = 0x1800, kbAltP = 0x1900;
inline constexpr TKeyCode kbAltA = 0x1E00, kbAltS = 0x1F00, kbAltD = 0x2000, kbAltF = 0x2100;
inline constexpr TKeyCode kbAltG = 0x2200, kbAltH = 0x2300, kbAltJ = 0x2400, kbAltK = 0x2500;
inline constexpr TKeyCode kbAltL = 0x2600;
inline constexpr TKeyCode kbAltZ = 0x2C00, kbAltX = 0x2D00, kbAltC = 0x2E00, kbAltV = 0x2F00;
inline constexpr TKeyCode kbAltB = 0x3000, kbAltN = 0x3100, kbAltM = 0x3200;

inline constexpr TKeyCode kbAlt1 = 0x7800, kbAlt2 = 0x7900, kbAlt3 = 0x7A00, kbAlt4 = 0x7B00;
inline constexpr TKeyCode kbAlt5 = 0x7C00, kbAlt6 = 0x7D00, kbAlt7 = 0x7E00, kbAlt8 = 0x7F00;
inline constexpr TKeyCode kbAlt9 = 0x8000, kbAlt0 = 0x8100;

inline constexpr TKeyCode kbF1 = 0x3B00, kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00;
inline constexpr TKeyCode kbF5 = 0x3F00, kbF6 = 0x4000, kbF7 = 0x4100, kbF8 = 0x4200;
inline constexpr TKeyCode kbF9 = 0x4300, kbF10 = 0x4400, kbF11 = 0x8500, kbF12 = 0x8600;

inline constexpr TKeyCode kbHome = 0x4700, kbUp = 0x4800, kbPgUp = 0x4900;
inline constexpr TKeyCode kbLeft = 0x4B00, kbRight = 0x4D00;
inline constexpr TKeyCode kbEnd = 0x4F00, kbDown = 0x5000, kbPgDn = 0x5100;
inline constexpr TKeyCode kbIns = 0x5200, kbDel = 0x5300;

// The Alt+letter code for `letter` (either case), or kbNoKey when it is not a letter.
TKeyCode GetAltCode(char letter);
// The letter of an Alt+letter code, upper case, or 0.
char GetAltChar(TKeyCode code);
// The key code of a plain typed character (code page 437 byte): the scan code where the PC
// keyboard has one for that character, the byte in the low half.
TKeyCode KeyCodeForChar(std::uint8_t ch);
