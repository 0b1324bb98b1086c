// TWindow: a framed group that the user can move by its top border and close by its close icon.
#pragma once

#include <string>

#include "framework/group.h"

class TFrame;

// Window flags.
inline constexpr std::uint8_t wfMove = 0x01;
inline constexpr std::uint8_t wfClose = 0x04;

class TWindow : public TGroup {
  public:
    TWindow(const TRect& bounds, std::string title);

    std::uint8_t Flags = wfMove | wfClose;
    std::string Title;
    TFrame* Frame = nullptr;

    // Ends the window's run with cmCancel while it runs modally; otherwise takes it off its
    // owner, which deletes it if it owns it.
    virtual void Close();
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t state, bool enable) override;
    // The area the window may be dragged in: its owner's extent.
    TRect DragLimits() const;
};
