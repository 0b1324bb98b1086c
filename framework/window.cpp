#include "framework/window.h"

#include "framework/commands.h"
#include "framework/frame.h"

TWindow::TWindow(const TRect& bounds, std::string title, int number)
    : TGroup(bounds), Title(std::move(title)), Number(number) {
    State |= sfShadow;
    Options |= ofSelectable | ofTopSelect;
    EventMask |= evBroadcast | evMouse;
    Frame = Insert(std::make_unique<TFrame>(GetExtent()));
}

TRect TWindow::DragLimits() const {
    return Owner != nullptr ? Owner->GetExtent() : TRect(-32000, -32000, 32000, 32000);
}

void TWindow::Close() {
    if (Valid(cmClose) && Owner != nullptr) {
        // A window that is not run modally simply goes away.
        std::unique_ptr<TView> self = Owner->Remove(this);
        self.reset();
    }
}

void TWindow::HandleEvent(TEvent& event) {
    TGroup::HandleEvent(event);
    if (event.What == evCommand && event.Message.Command == cmClose && (Flags & wfClose) &&
        (event.Message.InfoPtr == nullptr || event.Message.InfoPtr == this)) {
        ClearEvent(event);
        if (GetState(sfModal)) {
            PutEvent(TEvent::Command(cmCancel));
        } else {
            Close();
        }
        return;
    }
    if (event.What == evKeyDown) {
        if (event.KeyDown.KeyCode == kbTab) {
            SelectNext(false);
            ClearEvent(event);
        } else if (event.KeyDown.KeyCode == kbShiftTab) {
            SelectNext(true);
            ClearEvent(event);
        }
    } else if (event.What == evBroadcast && event.Message.Command == cmSelectWindowNum &&
               Number != wnNoNumber &&
               reinterpret_cast<std::intptr_t>(event.Message.InfoPtr) == Number &&
               (Options & ofSelectable)) {
        Select();
        ClearEvent(event);
    }
}

void TWindow::SetState(std::uint16_t state, bool enable) {
    TGroup::SetState(state, enable);
    if (state & sfSelected) TGroup::SetState(sfActive, enable);
}
