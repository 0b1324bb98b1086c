/*
 * Spells a typed program name in the locale's encoding, byte by byte, and passes that conversion
 * to the make as a function.
 */
#include "app/disk_file_name.h"

#include <climits>
#include <cstdint>
#include <cwchar>

#include "framework/cp437.h"
#include "generator/make_program_run.h"

std::string DiskFileName(std::string_view typed) {
    std::string name;
    name.reserve(typed.size());
    std::mbstate_t state{};
    for (const char c : typed) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            name += c;
            continue;
        }
        char spelled[MB_LEN_MAX];
        const auto wide = static_cast<wchar_t>(Cp437ToUnicode(byte));
        const std::size_t n = std::wcrtomb(spelled, wide, &state);
        // A failed wcrtomb leaves the conversion state unspecified, so it is reset before the next
        // character; the byte itself is kept.
        if (n == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};
            name += c;
        } else {
            name.append(spelled, n);
        }
    }
    return name;
}

void MakeProgramFile(TProgramInfoRec& rec) {
    RunMakeProgram(rec, DiskFileName);
}
