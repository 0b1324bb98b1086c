/*
 * Lays a patterned background down first, beneath whatever is inserted later, and fits it to the
 * group's extent on a resize.
 */
#include "framework/desktop.h"

#include "framework/background.h"

TDesktop::TDesktop(const TRect& bounds) : TGroup(bounds) {
    Options |= ofSelectable;
    EventMask = 0xFFFF;
    Background = Insert(std::make_unique<TBackground>(GetExtent(), kDefaultPattern));
}

void TDesktop::ChangeBounds(const TRect& bounds) {
    TGroup::ChangeBounds(bounds);
    if (Background != nullptr) Background->ChangeBounds(GetExtent());
}
