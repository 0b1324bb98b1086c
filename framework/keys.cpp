/*
 * Converts between characters and key codes, with one table of letter scan codes serving both
 * directions.
 */
#include "framework/keys.h"

#include <cctype>

namespace {

// Scan codes of the letters A to Z on the PC keyboard.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

TKeyCode GetAltCode(char letter) {
    const int c = std::toupper(static_cast<unsigned char>(letter));
    if (c >= 'A' && c <= 'Z') return static_cast<TKeyCode>(kLetterScan[c - 'A'] << 8);
    // The digits 1 to 9 have consecutive scan codes, so '3' gives 0x7A00, which is kbAlt3.
    if (c >= '1' && c <= '9') return static_cast<TKeyCode>((0x78 + (c - '1')) << 8);
    if (c == '0') return kbAlt0;
    return kbNoKey;
}

char GetAltChar(TKeyCode code) {
    // A low byte means a typed character; without this test a plain 'a' would pass for Alt+A.
    if ((code & 0xFF) != 0) return 0;
    const std::uint8_t scan = code >> 8;
    for (int i = 0; i < 26; ++i) {
        if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
    }
    return 0;
}

TKeyCode KeyCodeForChar(std::uint8_t ch) {
    const int c = std::toupper(ch);
    if (ch < 128 && c >= 'A' && c <= 'Z') {
        // The case survives in the low byte: 'a' gives 0x1E61 and 'A' gives 0x1E41.
        return static_cast<TKeyCode>((kLetterScan[c - 'A'] << 8) | ch);
    }
    if (ch == ' ') return kbSpace;
    return ch;
}
