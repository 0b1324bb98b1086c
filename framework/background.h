// TBackground: the desktop's pattern, one character repeated over the whole view.
#pragma once

#include "framework/view.h"

class TBackground : public TView {
  public:
    TBackground(const TRect& bounds, std::uint8_t pattern);
    void Draw(TDrawContext& dc) override;
    std::uint8_t Pattern;
};
