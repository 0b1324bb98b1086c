// TMenuBar: the row of menu titles at the top of the screen. Alt and a title's letter or a
// press on a title opens its menu; an item's key raises its command without opening anything.
#pragma once

#include <memory>

#include "framework/menu_view.h"

class TMenuBar : public TMenuView {
  public:
    // The bar over `bounds` showing the titles of `menu`, which it owns.
    TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu);
    ~TMenuBar() override;
    TMenuBar(const TMenuBar&) = delete;
    TMenuBar& operator=(const TMenuBar&) = delete;

    void Draw(TDrawContext& dc) override;
    void HandleEvent(TEvent& event) override;
    TRect GetItemRect(const TMenuItem& item) const override;

  protected:
    bool IsBar() const override { return true; }

  private:
    // Runs the menu from `item` (its submenu dropped when `drop`) and raises what was chosen.
    void Open(TEvent& event, TMenuItem* item, bool drop);

    std::unique_ptr<TMenu> menu_;
};
