// TMenu: the list of items that a menu bar or a menu box shows, and its default item.
#pragma once

#include <memory>

#include "framework/menu_item.h"

struct TMenu {
    std::unique_ptr<TMenuItem> Items;
    // The item that is current whenever the menu opens.
    TMenuItem* Default = nullptr;
};

// A menu of `items`; its default item is the first.
std::unique_ptr<TMenu> NewMenu(std::unique_ptr<TMenuItem> items);
