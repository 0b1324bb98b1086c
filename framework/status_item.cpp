#include "framework/status_item.h"

TStatusItem::~TStatusItem() {
    std::unique_ptr<TStatusItem> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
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
