// Fuzzes the terminal's key and mouse decoder: any bytes, cut into reads anywhere, decode without a
// crash or a hang, leave nothing waiting once the ESC delay has passed, and give the same events
// as the same bytes read in one piece.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/terminal/key_decoder.h"

namespace {

bool Same(const TEvent& a, const TEvent& b) {
    if (a.What != b.What) return false;
    if (a.What == evKeyDown) return a.KeyDown.KeyCode == b.KeyDown.KeyCode;
    if (a.What & evMouse) {
        return a.Mouse.Buttons == b.Mouse.Buttons && a.Mouse.Where == b.Mouse.Where;
    }
    return true;
}

std::vector<TEvent> Decode(TKeyDecoder::TOptions options, std::string_view bytes,
                           const std::vector<std::size_t>& cuts) {
    TKeyDecoder decoder(options);
    std::vector<TEvent> events;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        decoder.Feed(bytes.substr(from, cut - from), 0, events);
        from = cut;
    }
    decoder.Feed(bytes.substr(from), 0, events);
    decoder.Expire(1'000'000, events);
    if (decoder.WaitMs(1'000'000) != -1) std::abort();  // every byte consumed
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the decoder's mode and where the reads are cut.
    const std::uint8_t control = data[0];
    TKeyDecoder::TOptions options;
    if ((control & 1) != 0) {
        // An eight-bit character set: Latin-1's letters, its control codes left out; with the
        // second bit also a character on 0x8F and 0x9B, the eight-bit SS3 and CSI elsewhere.
        options.Text = TKeyDecoder::TText::EightBit;
        for (char32_t b = 0xA0; b <= 0xFF; ++b) options.HighBytes.at(b - 0x80) = b;
        if ((control & 2) != 0) options.HighBytes.at(0x0F) = options.HighBytes.at(0x1B) = U'x';
    } else if ((control & 2) != 0) {
        // The C library's conversion, under the UTF-8 locale set at the start.
        options.Text = TKeyDecoder::TText::Multibyte;
    }
    // libFuzzer hands the input over as bytes; the decoder reads them as characters.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::size_t> cuts;
    const std::size_t step = 1 + (control >> 2) % 7;
    for (std::size_t i = step; i < bytes.size(); i += step) cuts.push_back(i);

    // Without ESC, the eight-bit CSI and SS3 and the characters that are Alt and a letter with the
    // eighth bit set (as xterm sends them: Latin-1's 0xC1-0xDA and 0xE1-0xFA, in UTF-8 after the
    // lead byte 0xC3) no key without a character comes out: a byte above 127 is text, never Alt,
    // a function key or a cursor key.
    bool textOnly = bytes.find_first_of("\x1b\x8f\x9b") == std::string_view::npos;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (options.Text == TKeyDecoder::TText::EightBit
                ? (b >= 0xC1 && b <= 0xDA) || (b >= 0xE1 && b <= 0xFA)
                : b == 0xC3) {
            textOnly = false;
        }
    }

    const std::vector<TEvent> whole = Decode(options, bytes, {});
    const std::vector<TEvent> split = Decode(options, bytes, cuts);
    if (whole.size() != split.size()) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!Same(whole[i], split[i])) std::abort();
        const TEvent& e = whole[i];
        if (textOnly && e.What == evKeyDown && e.KeyDown.CharCode() == 0) std::abort();
        // Mouse positions stay inside the 16-bit range of the events, and never negative.
        const TPoint at = e.Mouse.Where;
        if ((e.What & evMouse) && (at.x < 0 || at.y < 0 || at.x > 32767 || at.y > 32767)) {
            std::abort();
        }
    }
    return 0;
}
