// TButton: a push button that puts its command when pressed by the mouse, Space, its hot key, or
// Enter while it is the dialog's default button.
#pragma once

#include <cstdint>
#include <string>

#include "framework/view.h"

// Button flags.
inline constexpr std::uint8_t bfNormal = 0x00;
inline constexpr std::uint8_t bfDefault = 0x01;

// The shadow glyphs: right of the face and under it.
inline constexpr std::uint8_t kButtonShadowRight = 220;   // ▄
inline constexpr std::uint8_t kButtonShadowBottom = 223;  // ▀

class TButton : public TView {
  public:
    TButton(const TRect& bounds, std::string title, std::uint16_t command, std::uint8_t flags);

    // The face on every row but the last, columns 0 to width-2, the title centred on it; the
    // shadow right of it and under it. While held down the face moves one column right and the
    // shadow goes.
    void Draw(TDrawContext& dc) override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t state, bool enable) override;

    // Where the title's first letter is drawn (relative to the button): the hidden cursor rests
    // there while the button has the focus.
    TPoint TitleAt() const;

    // Puts the button's command as the next event.
    virtual void Press();
    // An ordinary button takes the part of the default button while it has the focus.
    void MakeDefault(bool enable);

    std::string Title;
    std::uint16_t Command;
    std::uint8_t Flags;
    // Whether Enter (the dialog's cmDefault broadcast) presses this button now.
    bool AmDefault;
    // Whether it is being held down by the mouse, the pointer over its face.
    bool Down = false;

  private:
    bool OnFace(TPoint where) const;
};
