/*
 * Wraps a chain of items in a menu; an empty chain leaves Default null.
 */
#include "framework/menu.h"

std::unique_ptr<TMenu> NewMenu(std::unique_ptr<TMenuItem> items) {
    auto menu = std::make_unique<TMenu>();
    menu->Items = std::move(items);
    menu->Default = menu->Items.get();
    return menu;
}
