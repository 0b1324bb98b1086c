/*
 * Converts text one character at a time through the wide character to a code page 437 byte, and
 * gives up at the first one that cannot be stored, leaving the reason in the caller's string.
 */
#include "app/locale_text.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "framework/cp437.h"

namespace {

std::string CodePointName(char32_t cp) {
    // At least four hex digits, so 0x7 becomes "U+0007"; eight digits would still fit the buffer.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

}  // namespace

std::optional<std::string> LocaleToCp437(std::string_view text, std::string& problem) {
    std::string out;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t wide = 0;
        const std::size_t n = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
        // The three cases are an invalid sequence, one cut off by the end of the text, and a null
        // character. The last returns 0, which would otherwise leave the loop standing still. The
        // reported position counts from 1.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            problem =
                "is not valid text in the locale's encoding (byte " + std::to_string(at + 1) + ")";
            return std::nullopt;
        }
        at += n;
        const auto cp = static_cast<char32_t>(wide);
        const int byte = UnicodeToCp437(cp);
        // The dialog takes no control codes either, nor code page 437's pictures in their places.
        if (cp < 0x20 || cp == 0x7F) {
            problem = "holds a control character (" + CodePointName(cp) + ")";
            return std::nullopt;
        }
        if (byte >= 0 && (byte < 0x20 || byte == 0x7F)) {
            problem =
                "holds " + CodePointName(cp) + ", which stands for a control code in code page 437";
            return std::nullopt;
        }
        if (byte < 0) {
            problem = "holds " + CodePointName(cp) + ", which code page 437 has no place for";
            return std::nullopt;
        }
        out.push_back(static_cast<char>(byte));
    }
    return out;
}
