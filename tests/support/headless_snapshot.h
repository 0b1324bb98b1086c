// Small snapshots of a headless screen for assertions: a stretch of a row as UTF-8 text, and the
// same stretch as one letter per cell naming its colour, so a wrong colour shows like a wrong
// letter in a failure message.
#pragma once

#include <cstdint>
#include <string>

#include "framework/cp437.h"
#include "framework/headless_driver.h"

// Scripted events, as tests write them.
inline TEvent Key(TKeyCode code) {
    return TEvent::Key(code);
}
inline TEvent Typed(char c) {
    return TEvent::Key(KeyCodeForChar(static_cast<std::uint8_t>(c)));
}
inline TEvent Down(int x, int y) {
    return TEvent::MouseAt(evMouseDown, {x, y});
}
inline TEvent Move(int x, int y) {
    return TEvent::MouseAt(evMouseMove, {x, y});
}
inline TEvent Up(int x, int y) {
    return TEvent::MouseAt(evMouseUp, {x, y});
}

// Columns [x, x + width) of row `y` as UTF-8.
inline std::string ScreenText(const THeadlessDriver& d, int x, int y, int width) {
    std::string out;
    for (int i = x; i < x + width && i < d.Size().x; ++i) out += Cp437ToUtf8(d.Cell(i, y).Char);
    return out;
}

// The letter for an attribute, '?' for one not listed.
inline char ColorLetter(std::uint8_t attr) {
    struct TLetter {
        std::uint8_t Attr;
        char Letter;
    };
    static constexpr TLetter kLetters[] = {
        {0x70, 'n'},  // black on light gray: menus, status line, dialogs
        {0x74, 'h'},  // red on light gray: a shortcut
        {0x20, 's'},  // black on green: selected
        {0x24, 'S'},  // red on green: a selected shortcut
        {0x71, 'b'},  // blue on light gray: the desktop
        {0x08, '.'},  // dark gray on black: shadow
        {0x78, 'd'},  // dark gray on light gray: disabled
        {0x4F, 'e'},  // white on red: the critical-error prompt
        {0x4E, 'E'},  // yellow on red: its key names
        {0x7F, 'w'},  // white on light gray
        {0x07, 'm'},  // light gray on black: monochrome reverse
        {0x0F, 'M'},  // white on black
    };
    for (const TLetter& l : kLetters) {
        if (l.Attr == attr) return l.Letter;
    }
    return '?';
}

// Columns [x, x + width) of row `y` as colour letters.
inline std::string ScreenColors(const THeadlessDriver& d, int x, int y, int width) {
    std::string out;
    for (int i = x; i < x + width && i < d.Size().x; ++i) out += ColorLetter(d.Cell(i, y).Attr);
    return out;
}
