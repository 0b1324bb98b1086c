// TMenuBox: an open submenu, a framed column of items below its title that casts a shadow.
#pragma once

#include "framework/menu_view.h"

class TMenuBox : public TMenuView {
  public:
    TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parentMenu);

    void Draw(TDrawContext& dc) override;
    TRect GetItemRect(const TMenuItem& item) const override;

    // The column where the item names start.
    static constexpr int kNameColumn = 3;
};
