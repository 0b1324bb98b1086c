/*
 * Builds and tears down a chain in which each definition owns its successor and its own keys.
 */
#include "framework/status_def.h"

#include "framework/linked_chain.h"

TStatusDef::~TStatusDef() {
    // Runs before Next's own destructor, which would otherwise recurse link by link.
    DestroyChain(Next);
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
