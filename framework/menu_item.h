// TMenuItem: one entry of a menu, either a command with its hot letter and key or a title that
// opens a submenu; NewItem and NewSubMenu build chains of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/keys.h"

struct TMenu;

struct TMenuItem {
    TMenuItem();
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::unique_ptr<TMenuItem> Next;
    std::string Name;           // the hot letter between tildes: "E~x~it"
    std::uint16_t Command = 0;  // 0 for an item that opens a submenu
    bool Disabled = false;
    TKeyCode KeyCode = kbNoKey;  // raises the command from anywhere on the main screen
    std::uint16_t HelpCtx = 0;
    std::string Param;  // the key text at the right edge of the box; empty: none
    std::unique_ptr<TMenu> SubMenu;

    // The hot letter in upper case, or 0 when the name marks none: HotLetter(Name).
    char HotLetter() const;
};

// An item with a command, put in front of `next`. Without a name or a command there is no item:
// `next` comes back unchanged.
std::unique_ptr<TMenuItem> NewItem(std::string name, std::string param, TKeyCode keyCode,
                                   std::uint16_t command, std::uint16_t helpCtx,
                                   std::unique_ptr<TMenuItem> next = nullptr);

// An item that opens `subMenu`, put in front of `next`.
std::unique_ptr<TMenuItem> NewSubMenu(std::string name, std::uint16_t helpCtx,
                                      std::unique_ptr<TMenu> subMenu,
                                      std::unique_ptr<TMenuItem> next = nullptr);
