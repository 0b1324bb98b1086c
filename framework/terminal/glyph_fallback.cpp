#include "framework/terminal/glyph_fallback.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// The ASCII stand-in of each byte, sixteen to a line: base letters for accented ones, '+' for
// corners and junctions, '-' '|' for single and '=' for double horizontal lines.
constexpr std::string_view kAscii =
    " oo****o#o#oo***"
    "><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    "::#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#    "
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kAscii.size() == 256);

// The line-drawing letters, by code page 437 byte.
constexpr std::pair<std::uint8_t, char> kAcs[] = {
    // single, double and mixed box drawing, 179 to 218
    {179, 'x'},
    {180, 'u'},
    {181, 'u'},
    {182, 'u'},
    {183, 'k'},
    {184, 'k'},
    {185, 'u'},
    {186, 'x'},
    {187, 'k'},
    {188, 'j'},
    {189, 'j'},
    {190, 'j'},
    {191, 'k'},
    {192, 'm'},
    {193, 'v'},
    {194, 'w'},
    {195, 't'},
    {196, 'q'},
    {197, 'n'},
    {198, 't'},
    {199, 't'},
    {200, 'm'},
    {201, 'l'},
    {202, 'v'},
    {203, 'w'},
    {204, 't'},
    {205, 'q'},
    {206, 'n'},
    {207, 'v'},
    {208, 'v'},
    {209, 'w'},
    {210, 'w'},
    {211, 'm'},
    {212, 'm'},
    {213, 'l'},
    {214, 'l'},
    {215, 'n'},
    {216, 'n'},
    {217, 'j'},
    {218, 'l'},
    // shades and the full block
    {176, 'a'},
    {177, 'a'},
    {178, 'a'},
    {219, '0'},
    // arrows and triangles
    {16, '+'},
    {17, ','},
    {30, '-'},
    {31, '.'},
    {24, '-'},
    {25, '.'},
    {26, '+'},
    {27, ','},
    // symbols
    {4, '`'},
    {254, '`'},
    {7, '~'},
    {249, '~'},
    {250, '~'},
    {248, 'f'},
    {241, 'g'},
    {243, 'y'},
    {242, 'z'},
};

// The full block and the four half blocks.
constexpr std::uint8_t kBlocks[] = {219, 220, 221, 222, 223};

constexpr std::array<TNarrowGlyph, 256> Build() {
    std::array<TNarrowGlyph, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) table[i].Ascii = kAscii[i];
    for (const auto& [ch, acs] : kAcs) table[ch].Acs = acs;
    for (const std::uint8_t ch : kBlocks) table[ch].Block = true;
    return table;
}

constexpr std::array<TNarrowGlyph, 256> kTable = Build();

}  // namespace

TNarrowGlyph NarrowGlyph(std::uint8_t ch) {
    return kTable[ch];
}
