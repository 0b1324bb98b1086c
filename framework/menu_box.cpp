/*
 * Paints a framed column of menu items and tells where each one lies. Draw and GetItemRect both
 * count rows from 1, below the top border, in the order of the chain; they must stay in step, or
 * the rectangles would no longer match what is shown.
 */
#include "framework/menu_box.h"

#include "framework/box_chars.h"

TMenuBox::TMenuBox(const TRect& bounds, TMenu* menu, TMenuView* parentMenu)
    : TMenuView(bounds, menu, parentMenu) {
    State |= sfShadow;
}

TRect TMenuBox::GetItemRect(const TMenuItem& item) const {
    int row = 1;
    for (const TMenuItem* p = Menu != nullptr ? Menu->Items.get() : nullptr; p != nullptr;
         p = p->Next.get(), ++row) {
        // An item that is not in the menu ends up with the row after the last one.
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
    // In a box 20 wide the sides stand in columns 1 and 18, with columns 0 and 19 left blank.
    const int right = w - 2;
    const TBoxChars& box = kSingleBox;
    dc.Put(left, 0, box.TopLeft, normal);
    dc.Fill(TRect(left + 1, 0, right, 1), box.Horizontal, normal);
    dc.Put(right, 0, box.TopRight, normal);
    dc.Put(left, h - 1, box.BottomLeft, normal);
    dc.Fill(TRect(left + 1, h - 1, right, h), box.Horizontal, normal);
    dc.Put(right, h - 1, box.BottomRight, normal);
    for (int y = 1; y < h - 1; ++y) {
        dc.Put(left, y, box.Vertical, normal);
        dc.Put(right, y, box.Vertical, normal);
    }

    if (Menu == nullptr) return;
    int y = 1;
    for (const TMenuItem* p = Menu->Items.get(); p != nullptr; p = p->Next.get(), ++y) {
        const auto [color, shortcut] = ItemColors(*p, p == Current);
        // Other rows already have the background from the first Fill, so just those whose colour
        // may differ are filled again, between the two sides.
        if (p == Current || p->Disabled) dc.Fill(TRect(left + 1, y, right, y + 1), ' ', color);
        dc.TildeText(kNameColumn, y, p->Name, color, shortcut);
        if (p->SubMenu) {
            dc.Put(right - 2, y, kSubMenuMark, color);
        } else if (!p->Param.empty()) {
            // Aligned to the right with one blank before the frame: with the side in column 18, a
            // text of 3 columns takes 14 to 16, ending where the submenu mark stands.
            dc.TildeText(right - 1 - TildeTextWidth(p->Param), y, p->Param, color, shortcut);
        }
    }
}
