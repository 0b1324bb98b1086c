#include "framework/window.h"

#include "framework/commands.h"
#include "framework/frame.h"

TWindow::TWindow(const TRect& bounds, std::string title) : TGroup(bounds), Title(std::move(title)) {
    State |= sfShadow;
    Options |= ofSelectable;
    EventMask |= evBroadcast | evMouse;
    Frame = Insert(std::make_unique<TFrame>(GetExtent()));
}

TRect TWindow::DragLimits() const {
    return Owner != nullptr ? Owner->GetExtent() : TRect(-32000, -32000, 32000, 32000);
}

void TWindow::Close() {
    if (!Valid(cmClose)) return;
    if (GetState(sfModal)) {
        // A running window ends its run as its close icon would end it; whoever runs it decides
        // what becomes of it afterwards.
        EndModal(cmCancel);
    } else if (Owner != nullptr) {
        // A window that is not run modally goes away; one its owner only borrowed stays alive.
        Owner->Remove(this).reset();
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
    }
}

void TWindow::SetState(std::uint16_t state, bool enable) {
    TGroup::SetState(state, enable);
    if (state & sfSelected) TGroup::SetState(sfActive, enable);
}
