// TStatusLine: the bottom row of the screen with its keys.
#pragma once

#include "framework/view.h"

class TStatusLine : public TView {
  public:
    using TView::TView;
};
