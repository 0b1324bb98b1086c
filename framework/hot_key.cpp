/*
 * Picks out the letter that a text marks with a tilde and matches key codes against it in upper
 * case.
 */
#include "framework/hot_key.h"

#include <cctype>

char HotLetter(std::string_view text) {
    const auto tilde = text.find('~');
    if (tilde == std::string_view::npos || tilde + 1 >= text.size() || text[tilde + 1] == '~') {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[tilde + 1])));
}

bool IsHotKey(TKeyCode code, char letter, bool plainToo) {
    if (letter == 0) return false;
    const TKeyCode alt = GetAltCode(letter);
    // GetAltCode gives kbNoKey for marks such as '?', so without the first test an empty key code
    // would match them.
    if (alt != kbNoKey && code == alt) return true;
    const auto ch = static_cast<unsigned char>(code & 0xFF);
    return plainToo && ch != 0 && std::toupper(ch) == static_cast<unsigned char>(letter);
}
