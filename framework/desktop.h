// TDesktop: the area between the menu bar and the status line, where dialogs run.
#pragma once

#include "framework/group.h"

class TBackground;

class TDesktop : public TGroup {
  public:
    explicit TDesktop(const TRect& bounds);

    static constexpr std::uint8_t kDefaultPattern = 176;  // the light-shade block
    TBackground* Background = nullptr;

    void ChangeBounds(const TRect& bounds) override;
};
