#include "framework/status_def.h"

TStatusDef::~TStatusDef() {
    std::unique_ptr<TStatusDef> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
}

std::unique_ptr<TStatusDef> NewStatusDef(std::uint16_t min, std::uint16_t max,
                                         std::unique_ptr<TStatusItem> items,
                                         std::unique_ptr<TStatusDef> next) {
    auto def = std::make_unique<TStatusDef>();
    def->Next = std::move(next);
    def->Min = min;
    def->Max = max;
    def->Items = std::move(items);
    return def;
}
