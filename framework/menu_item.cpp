#include "framework/menu_item.h"

#include <cctype>

#include "framework/menu.h"

TMenuItem::TMenuItem() = default;

TMenuItem::~TMenuItem() {
    // Take the rest of the chain down one item at a time instead of recursively.
    std::unique_ptr<TMenuItem> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
}

char TMenuItem::HotLetter() const {
    const std::size_t tilde = Name.find('~');
    if (tilde == std::string::npos || tilde + 1 >= Name.size() || Name[tilde + 1] == '~') {
        return 0;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Name[tilde + 1])));
}

std::unique_ptr<TMenuItem> NewItem(std::string name, std::string param, TKeyCode keyCode,
                                   std::uint16_t command, std::uint16_t helpCtx,
                                   std::unique_ptr<TMenuItem> next) {
    if (name.empty() || command == 0) return next;
    auto item = std::make_unique<TMenuItem>();
    item->Next = std::move(next);
    item->Name = std::move(name);
    item->Command = command;
    item->KeyCode = keyCode;
    item->HelpCtx = helpCtx;
    item->Param = std::move(param);
    return item;
}

std::unique_ptr<TMenuItem> NewSubMenu(std::string name, std::uint16_t helpCtx,
                                      std::unique_ptr<TMenu> subMenu,
                                      std::unique_ptr<TMenuItem> next) {
    auto item = std::make_unique<TMenuItem>();
    item->Next = std::move(next);
    item->Name = std::move(name);
    item->HelpCtx = helpCtx;
    item->SubMenu = std::move(subMenu);
    return item;
}
