// TMenuView: what the menu bar and the menu boxes share: the current item, hot letters and item
// keys, and the run of an open menu with the keyboard and the mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "framework/menu.h"
#include "framework/view.h"

class TMenuView : public TView {
  public:
    TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parentMenu);

    TMenu* Menu;            // not owned (the menu bar owns its tree)
    TMenuView* ParentMenu;  // the view whose item opened this one; none for the menu bar
    TMenuItem* Current = nullptr;

    // Runs the open menu until the user chooses an item (its command comes back) or closes the
    // menu (0). A command that arrives meanwhile (Alt-X from the status line) closes it and is
    // handed on, so that it is carried out once the menu has gone. Meanwhile the hidden cursor
    // rests on the first letter of the current item.
    std::uint16_t Execute() override;

    // The item whose hot letter is `letter`, in either case.
    TMenuItem* FindItem(char letter) const;
    // The item with the key code `code` in this menu or any submenu below it.
    TMenuItem* ItemWithKey(TKeyCode code) const;
    // Where `item` is shown, relative to the view.
    virtual TRect GetItemRect(const TMenuItem& item) const = 0;
    // The item under `where` (screen coordinates), if any.
    TMenuItem* ItemAt(TPoint where) const;
    // Where the submenu of `item` opens, in the owner's coordinates.
    TRect SubMenuBounds(const TMenuItem& item) const;
    // The box that shows a submenu.
    virtual std::unique_ptr<TMenuView> NewSubView(const TRect& bounds, TMenu* menu,
                                                  TMenuView* parentMenu);

    // Whether the menu is open (its run is going on).
    bool Running() const { return running_; }

  protected:
    // The colours an item is drawn in: dimmed when disabled, else lit when `lit`.
    struct TItemColors {
        std::uint8_t Normal;
        std::uint8_t Shortcut;
    };
    TItemColors ItemColors(const TMenuItem& item, bool lit) const;
    // The menu bar lays its items out in a row, a box in a column.
    virtual bool IsBar() const { return false; }
    // Whether the current item's submenu is shown while the menu runs.
    bool Dropped = false;

  private:
    // How a run ended: an item was chosen, the whole menu closes, only this box closes, or the
    // event that ended it was handed to the parent menu to be read there.
    enum class TExit { Chosen, Closed, Back, Handed };

    std::optional<TExit> HandleKey(const TEvent& event);
    std::optional<TExit> HandleMouse(const TEvent& event);
    std::optional<TExit> Choose(TMenuItem* item);
    std::optional<TExit> HandTo(const TEvent& event);
    std::optional<TExit> RunSubMenu();
    const TMenuView& Root() const;
    void Step(bool forwards);
    TMenuItem* LastItem() const;

    bool running_ = false;
    TExit exit_ = TExit::Closed;
    std::uint16_t chosen_ = 0;
};
