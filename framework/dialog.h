// TDialog: a window for a modal exchange with the user; Esc cancels, Enter presses the default
// button, and OK or Cancel end the run.
#pragma once

#include "framework/window.h"

class TDialog : public TWindow {
  public:
    TDialog(const TRect& bounds, std::string title);

    void HandleEvent(TEvent& event) override;
    bool Valid(std::uint16_t command) override;
};
