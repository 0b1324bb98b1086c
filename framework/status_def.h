// TStatusDef: the keys the status line offers while the help context lies in [Min, Max];
// NewStatusDef builds chains of them.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/status_item.h"

struct TStatusDef {
    TStatusDef() = default;
    ~TStatusDef();
    TStatusDef(const TStatusDef&) = delete;
    TStatusDef& operator=(const TStatusDef&) = delete;

    std::unique_ptr<TStatusDef> Next;
    std::uint16_t Min = 0;
    std::uint16_t Max = 0;
    std::unique_ptr<TStatusItem> Items;
};

// A definition for the help contexts `min` to `max`, put in front of `next`.
std::unique_ptr<TStatusDef> NewStatusDef(std::uint16_t min, std::uint16_t max,
                                         std::unique_ptr<TStatusItem> items,
                                         std::unique_ptr<TStatusDef> next = nullptr);
