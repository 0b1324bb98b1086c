// TMenuBar: the row of menu titles at the top of the screen.
#pragma once

#include "framework/view.h"

class TMenuBar : public TView {
  public:
    using TView::TView;
};
