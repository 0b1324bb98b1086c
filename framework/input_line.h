// TInputLine: a one-row text field of a fixed capacity, edited in place. Its data is a length
// byte followed by the capacity's worth of characters.
#pragma once

#include <string>

#include "framework/view.h"

// The scroll marks in the first and last columns when the text is wider than the field.
inline constexpr std::uint8_t kScrollLeftMark = 17;   // ◄
inline constexpr std::uint8_t kScrollRightMark = 16;  // ►

class TInputLine : public TView {
  public:
    TInputLine(const TRect& bounds, int maxLen);

    // The text from the second column, the selection lit while focused, scroll marks in the
    // first and last columns when there is more text on that side.
    void Draw(TDrawContext& dc) override;
    // Typed characters (replacing a selection), Ins (insert or overwrite), Backspace, Del,
    // Left, Right, Home, End, Ctrl+Y (clear); a click places the caret, a drag selects.
    // Enter, Esc, Tab and Alt keys pass on to the window.
    void HandleEvent(TEvent& event) override;
    // Taking the focus selects the whole text, the caret at its start.
    void SetState(std::uint16_t state, bool enable) override;
    // Every code page 437 character from 32 on, as typed.
    bool TakesText(std::uint8_t ch) const override;

    std::size_t DataSize() override;
    void GetData(void* rec) override;
    // Takes the text and selects all of it, the caret at its start.
    void SetData(const void* rec) override;

    // Selects the whole text (or nothing) and puts the caret at the start.
    void SelectAll(bool enable);

    std::string Data;
    int MaxLen;
    int CurPos = 0;    // the caret, an index into Data
    int FirstPos = 0;  // the first character shown
    int SelStart = 0;  // the selection [SelStart, SelEnd)
    int SelEnd = 0;

  private:
    int Length() const { return static_cast<int>(Data.size()); }
    // The number of characters the field shows at once.
    int Visible() const { return Size.x - 2 > 0 ? Size.x - 2 : 0; }
    // Keeps the caret in view and moves the view's cursor to it.
    void AdjustView();
    bool HasSelection() const { return SelStart < SelEnd; }
    void DeleteSelection();
    // The text position under the mouse; beyond either end of the field it scrolls by one.
    int MousePos(const TEvent& event) const;
    bool HandleKey(TKeyCode code);
};
