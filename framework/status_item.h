// TStatusItem: one key of the status line, its text, its key code and its command;
// NewStatusKey builds chains of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/keys.h"

struct TStatusItem {
    TStatusItem() = default;
    ~TStatusItem();
    TStatusItem(const TStatusItem&) = delete;
    TStatusItem& operator=(const TStatusItem&) = delete;

    std::unique_ptr<TStatusItem> Next;
    std::string Text;  // the key's name between tildes; an empty text shows nothing
    TKeyCode KeyCode = kbNoKey;
    std::uint16_t Command = 0;
};

// A key put in front of `next`.
std::unique_ptr<TStatusItem> NewStatusKey(std::string text, TKeyCode keyCode, std::uint16_t command,
                                          std::unique_ptr<TStatusItem> next = nullptr);
