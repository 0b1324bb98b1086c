/*
 * Decodes text one character at a time in the current locale, copying printable characters
 * unchanged and escaping the rest byte by byte.
 */
#include "framework/shown_text.h"

#include <cwchar>
#include <cwctype>

namespace {

void AppendEscaped(unsigned char byte, std::string& out) {
    switch (byte) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\v':
            out += "\\v";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case 0x1B:
            out += "\\e";
            return;
        default:
            break;
    }
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    // One digit for each half of the byte: 0x9B gives 9 and b, so \x9b.
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace

std::string ShownText(std::string_view bytes) {
    std::string out;
    // A lower bound, since each input byte adds at least one byte to the result.
    out.reserve(bytes.size());
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Tested only where a character starts, so a byte of this value inside a multibyte
        // character is not doubled.
        if (bytes[i] == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
        // A NUL gives a length of 0, which would never advance i, so it is escaped as \x00 and
        // stepped over.
        if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
            std::iswprint(static_cast<std::wint_t>(wc)) == 0) {
            // A NUL, no character (or an unfinished one at the end), or a control: its first
            // byte escaped, and decoding starts afresh after it.
            AppendEscaped(static_cast<unsigned char>(bytes[i]), out);
            // A failed or unfinished decode can leave the state unusable for the next byte.
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}
