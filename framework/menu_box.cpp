#include "framework/menu_box.h"

#include "framework/cp437.h"

TMenuBox::TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parentMenu)
    : TMenuView(bounds, menu, parentMenu) {
    State |= sfShadow;
}

TRect TMenuBox::GetItemRect(const TMenuItem& item) const {
    int row = 1;
    for (const TMenuItem* p = Menu != nullptr ? Menu->Items.get() : nullptr; p != nullptr;
         p = p->Next.get(), ++row) {
        if (p == &item) break;
    }
    // The part of the row inside the frame.
    return TRect(2, row, Size.x - 2, row + 1);
}

void TMenuBox::Draw(TDrawContext& dc) {
    const int w = Size.x;
    const int h = Size.y;
    const std::uint8_t normal = GetColor(TColorRole::MenuNormal);
    dc.Fill(GetExtent(), ' ', normal);

    // A single-line frame one column in from the left and right sides.
    const int left = 1;
    const int right = w - 2;
    dc.Put(left, 0, 218, normal);
    dc.Fill(TRect(left + 1, 0, right, 1), 196, normal);
    dc.Put(right, 0, 191, normal);
    dc.Put(left, h - 1, 192, normal);
    dc.Fill(TRect(left + 1, h - 1, right, h), 196, normal);
    dc.Put(right, h - 1, 217, normal);
    for (int y = 1; y < h - 1; ++y) {
        dc.Put(left, y, 179, normal);
        dc.Put(right, y, 179, normal);
    }

    if (Menu == nullptr) return;
    int y = 1;
    for (const TMenuItem* p = Menu->Items.get(); p != nullptr; p = p->Next.get(), ++y) {
        std::uint8_t color = normal;
        std::uint8_t shortcut = GetColor(TColorRole::MenuShortcut);
        if (p->Disabled) {
            color = shortcut = GetColor(TColorRole::MenuDisabled);
        } else if (p == Current) {
            color = GetColor(TColorRole::MenuSelected);
            shortcut = GetColor(TColorRole::MenuSelectedShortcut);
        }
        if (p == Current || p->Disabled) dc.Fill(TRect(left + 1, y, right, y + 1), ' ', color);
        dc.TildeText(kNameColumn, y, p->Name, color, shortcut);
        if (p->SubMenu) {
            dc.Put(right - 2, y, 16, color);  // ►
        } else if (!p->Param.empty()) {
            dc.TildeText(right - 1 - CStrLen(p->Param), y, p->Param, color, shortcut);
        }
    }
}
