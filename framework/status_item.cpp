/*
 * Builds and tears down a chain of keys in which each one owns the next.
 */
#include "framework/status_item.h"

#include "framework/linked_chain.h"

TStatusItem::~TStatusItem() {
    // Takes the chain apart first; left to the members, destruction would nest one call per key.
    DestroyChain(Next);
}

std::unique_ptr<TStatusItem> NewStatusKey(std::string text, TKeyCode keyCode, std::uint16_t command,
                                          std::unique_ptr<TStatusItem> next) {
    auto item = std::make_unique<TStatusItem>();
    item->Next = std::move(next);
    item->Text = std::move(text);
    item->KeyCode = keyCode;
    item->Command = command;
    return item;
}
