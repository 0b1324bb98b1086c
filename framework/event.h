// TEvent: what happened (a key, a mouse action, a command or a broadcast) and its details.
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "framework/keys.h"

inline constexpr std::uint16_t evNothing = 0x0000;
inline constexpr std::uint16_t evMouseDown = 0x0001;
inline constexpr std::uint16_t evMouseUp = 0x0002;
inline constexpr std::uint16_t evMouseMove = 0x0004;
inline constexpr std::uint16_t evMouseAuto = 0x0008;
inline constexpr std::uint16_t evKeyDown = 0x0010;
inline constexpr std::uint16_t evCommand = 0x0100;
inline constexpr std::uint16_t evBroadcast = 0x0200;
// Not a user action: the screen changed its size. Only the program's loop looks at it.
inline constexpr std::uint16_t evScreenResized = 0x1000;

inline constexpr std::uint16_t evMouse = evMouseDown | evMouseUp | evMouseMove | evMouseAuto;
inline constexpr std::uint16_t evKeyboard = evKeyDown;
inline constexpr std::uint16_t evMessage = 0xFF00 & ~evScreenResized;

// Mouse buttons.
inline constexpr std::uint8_t mbLeftButton = 0x01;
inline constexpr std::uint8_t mbRightButton = 0x02;
inline constexpr std::uint8_t mbMiddleButton = 0x04;

class TView;

struct TMouseEvent {
    std::uint8_t Buttons = 0;  // buttons held (for a release: the button released)
    TPoint Where;              // screen coordinates
};

struct TKeyDownEvent {
    TKeyCode KeyCode = kbNoKey;
    // A typed character that may also be Alt and this letter (upper case), sent by a terminal
    // that sets the eighth bit for Alt ("ä" for Alt+d): the program reads it as that Alt key
    // where no focused view takes the character as text. 0 for every other key.
    char AltLetter = 0;
    std::uint8_t CharCode() const { return KeyCode & 0xFF; }
    std::uint8_t ScanCode() const { return KeyCode >> 8; }
};

struct TMessageEvent {
    std::uint16_t Command = 0;
    void* InfoPtr = nullptr;
};

struct TScreenResizedEvent {
    TPoint Size;  // the screen's new size in cells
};

struct TEvent {
    std::uint16_t What = evNothing;
    TMouseEvent Mouse;
    TKeyDownEvent KeyDown;
    TMessageEvent Message;
    TScreenResizedEvent Resized;

    static TEvent ScreenResized(TPoint size) {
        TEvent e;
        e.What = evScreenResized;
        e.Resized.Size = size;
        return e;
    }

    static TEvent Key(TKeyCode code) {
        TEvent e;
        e.What = evKeyDown;
        e.KeyDown.KeyCode = code;
        return e;
    }
    static TEvent Command(std::uint16_t command, void* info = nullptr) {
        TEvent e;
        e.What = evCommand;
        e.Message = {command, info};
        return e;
    }
    static TEvent Broadcast(std::uint16_t command, void* info = nullptr) {
        TEvent e;
        e.What = evBroadcast;
        e.Message = {command, info};
        return e;
    }
    static TEvent MouseAt(std::uint16_t what, TPoint where, std::uint8_t buttons = mbLeftButton) {
        TEvent e;
        e.What = what;
        e.Mouse.Buttons = buttons;
        e.Mouse.Where = where;
        return e;
    }
};
