// TShortString: a bounded text stored as a length byte followed by its characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity>
struct TShortString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds at most 255");
    static constexpr std::size_t kCapacity = Capacity;

    std::uint8_t Length = 0;
    char Text[Capacity] = {};

    // Stores `text`, keeping at most the capacity's worth of its first characters.
    void Assign(std::string_view text) {
        const std::size_t n = text.size() < Capacity ? text.size() : Capacity;
        std::memcpy(Text, text.data(), n);
        std::memset(Text + n, 0, Capacity - n);
        Length = static_cast<std::uint8_t>(n);
    }
    TShortString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    std::string_view View() const { return {Text, Length <= Capacity ? Length : Capacity}; }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return Length == 0; }
    bool operator==(std::string_view text) const { return View() == text; }
};
