/*
 * Keeps a patterned background as the first subview, so later insertions lie over it, and resizes
 * it with the group.
 */
#include "framework/desk_top.h"

#include "framework/background.h"

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    Options |= ofSelectable;
    EventMask = 0xFFFF;
    Background = Insert(std::make_unique<TBackground>(GetExtent(), kDefaultPattern));
}

void TDeskTop::ChangeBounds(const TRect& bounds) {
    TGroup::ChangeBounds(bounds);
    if (Background != nullptr) Background->ChangeBounds(GetExtent());
}
