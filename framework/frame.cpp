/*
 * Paints a window's border, title and close icon, and turns mouse presses on the top row into
 * closing or moving the window. The look follows the owner's sfActive flag, not the frame's own.
 * Title, flags and drag limits also come from the owner, so under an owner that is not a TWindow
 * the frame is a plain border that starts no close or drag.
 */
#include "framework/frame.h"

#include <string>

#include "framework/box_chars.h"
#include "framework/commands.h"
#include "framework/window.h"

namespace {

constexpr std::uint8_t kCloseSquare = 254;

bool IsActive(const TView& frame) {
    return frame.Owner != nullptr && frame.Owner->GetState(sfActive);
}

}  // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    // Adds broadcasts to the events that TGroup::Dispatch lets through to this view.
    EventMask |= evBroadcast;
}

void TFrame::Draw(TDrawContext& dc) {
    const bool active = IsActive(*this);
    const TBoxChars& border = active ? kDoubleBox : kSingleBox;
    const std::uint8_t attr = GetColor(active ? TColorRole::FrameActive : TColorRole::FramePassive);
    const std::uint8_t interior = GetColor(TColorRole::DialogText);
    const int w = Size.x;
    const int h = Size.y;

    dc.Fill(TRect(1, 1, w - 1, h - 1), ' ', interior);
    for (int x = 1; x < w - 1; ++x) {
        dc.Put(x, 0, border.Horizontal, attr);
        dc.Put(x, h - 1, border.Horizontal, attr);
    }
    for (int y = 1; y < h - 1; ++y) {
        dc.Put(0, y, border.Vertical, attr);
        dc.Put(w - 1, y, border.Vertical, attr);
    }
    dc.Put(0, 0, border.TopLeft, attr);
    dc.Put(w - 1, 0, border.TopRight, attr);
    dc.Put(0, h - 1, border.BottomLeft, attr);
    dc.Put(w - 1, h - 1, border.BottomRight, attr);

    const auto* window = dynamic_cast<const TWindow*>(Owner);
    if (window == nullptr) return;
    if (!window->Title.empty()) {
        const std::string title = " " + window->Title + " ";
        // Centres the padded title: for w = 20, " Open " is 6 wide and starts at (20 - 6) / 2 = 7.
        // A start below 1 becomes 1, which spares the left corner.
        const int start = (w - static_cast<int>(title.size())) / 2;
        dc.Text(start < 1 ? 1 : start, 0, title, attr);
    }
    // Painted after the title, so the icon wins where the two overlap.
    if (active && (window->Flags & wfClose)) {
        dc.Put(kCloseIconLeft, 0, '[', attr);
        dc.Put(kCloseIconLeft + 1, 0, kCloseSquare, GetColor(TColorRole::FrameIcon));
        dc.Put(kCloseIconRight, 0, ']', attr);
    }
}

void TFrame::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What != evMouseDown) return;
    auto* window = dynamic_cast<TWindow*>(Owner);
    if (window == nullptr) return;
    const TPoint where = MakeLocal(event.Mouse.Where);
    if (where.y != 0) return;

    const bool onIcon = where.x >= kCloseIconLeft && where.x <= kCloseIconRight;
    if (onIcon && (window->Flags & wfClose) && IsActive(*this)) {
        // The icon acts when the button is let go over it.
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
        }
        // The loop leaves in event whatever ended it, so the place of release is judged here, not
        // that of the press.
        const TPoint last = MakeLocal(event.Mouse.Where);
        if (event.What == evMouseUp && last.y == 0 && last.x >= kCloseIconLeft &&
            last.x <= kCloseIconRight) {
            // The window travels as InfoPtr to tell which one is to close.
            PutEvent(TEvent::Command(cmClose, window));
        }
        ClearEvent(event);
        return;
    }
    if (window->Flags & wfMove) {
        // A press on the icon's columns also gets here when the window is inactive or lacks
        // wfClose, and then drags like the rest of the row.
        window->DragView(event, dmDragMove | window->DragMode, window->DragLimits());
        ClearEvent(event);
    }
}
