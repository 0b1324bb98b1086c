// TFrame: the border of a window or dialog, with its title, its close icon and the top border that
// moves the window when dragged.
#pragma once

#include "framework/view.h"

class TFrame : public TView {
  public:
    explicit TFrame(const TRect& bounds);

    void Draw(TDrawContext& dc) override;
    void HandleEvent(TEvent& event) override;

    // The columns of the close icon `[■]` on the top row.
    static constexpr int kCloseIconLeft = 2;
    static constexpr int kCloseIconRight = 4;
};
