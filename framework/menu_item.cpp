/*
 * Builds chains of menu items from the back: each builder takes over the rest of the chain and
 * returns the new head, so nested calls read in the order shown.
 */
#include "framework/menu_item.h"

#include "framework/hot_key.h"
#include "framework/linked_chain.h"
#include "framework/menu.h"

TMenuItem::TMenuItem() = default;

TMenuItem::~TMenuItem() {
    // Empties Next before the members are destroyed; otherwise each item would destroy its
    // successor from within its own destructor.
    DestroyChain(Next);
}

char TMenuItem::HotLetter() const {
    // The leading :: is needed because the plain name would find this member, which takes no
    // argument.
    return ::HotLetter(Name);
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
    // Command keeps its 0, and unlike in NewItem an empty name still makes an item.
    auto item = std::make_unique<TMenuItem>();
    item->Next = std::move(next);
    item->Name = std::move(name);
    item->HelpCtx = helpCtx;
    item->SubMenu = std::move(subMenu);
    return item;
}
