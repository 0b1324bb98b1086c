/*
 * Places a view inside its owner and supplies default behaviour for derived views. Origin is
 * relative to the owner, so coordinate conversion, event fetching and the search for the modal
 * view climb the Owner chain. A change is not painted at once: DrawView hands the covered
 * rectangle to the owner's Invalidate. ClearEvent marks an event as handled and leaves the
 * handler's address in it, which Message returns to the sender.
 */
#include "framework/view.h"

#include <algorithm>

#include "framework/commands.h"
#include "framework/group.h"

TView::TView(const TRect& bounds) : Origin(bounds.a), Size(bounds.b - bounds.a) {}

TView::~TView() = default;

void TView::ChangeBounds(const TRect& bounds) {
    // ShownBounds reads Origin and Size, so this must run before they change, or the old area
    // would not be repainted.
    DrawView();  // where it was
    Origin = bounds.a;
    Size = bounds.b - bounds.a;
    DrawView();
}

void TView::MoveTo(int x, int y) {
    ChangeBounds(TRect(TPoint{x, y}, TPoint{x, y} + Size));
}

TPoint TView::MakeGlobal(TPoint p) const {
    for (const TView* v = this; v != nullptr; v = v->Owner) p = p + v->Origin;
    return p;
}

TPoint TView::MakeLocal(TPoint p) const {
    // For a view at (2,1) in an outermost owner at (10,5), the global point (15,8) becomes (3,2).
    for (const TView* v = this; v != nullptr; v = v->Owner) p = p - v->Origin;
    return p;
}

bool TView::MouseInView(TPoint where) const {
    return GetExtent().Contains(MakeLocal(where));
}

void TView::Draw(TDrawContext& dc) {
    dc.Fill(GetExtent(), ' ', GetColor(TColorRole::DialogText));
}

void TView::DrawView() {
    if (Owner != nullptr) Owner->Invalidate(ShownBounds());
}

TRect TView::ShownBounds() const {
    TRect r = GetBounds();
    if (GetState(sfShadow)) {
        r.b.x += kShadowSize.x;
        r.b.y += kShadowSize.y;
    }
    return r;
}

std::uint8_t TView::GetColor(TColorRole role) const {
    return (*ActiveColorScheme)[role];
}

void TView::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown && !GetState(sfSelected) && (Options & ofSelectable) &&
        !GetState(sfDisabled)) {
        Select();
        // Without ofFirstClick the selecting press is used up here; with it, the press stays in
        // the event for the calling handler.
        if (!(Options & ofFirstClick)) ClearEvent(event);
    }
}

void TView::ClearEvent(TEvent& event) {
    event.What = evNothing;
    event.Message.InfoPtr = this;
}

bool TView::TakesText(std::uint8_t) const {
    return false;
}

void TView::GetEvent(TEvent& event) {
    if (Owner != nullptr) {
        Owner->GetEvent(event);
    } else {
        event = TEvent{};
    }
}

void TView::PutEvent(const TEvent& event) {
    if (Owner != nullptr) Owner->PutEvent(event);
}

bool TView::MouseEvent(TEvent& event, std::uint16_t mask) {
    for (;;) {
        GetEvent(event);
        if (event.What == evMouseUp) return false;
        const bool held = (event.What & (evMouseMove | evMouseAuto)) && event.Mouse.Buttons != 0;
        if (held) {
            if (event.What & mask) return true;
            continue;
        }
        if (event.What != evNothing && event.What != evMouseMove) PutEvent(event);
        event = TEvent{};
        return false;
    }
}

void TView::SetState(std::uint16_t state, bool enable) {
    const std::uint16_t before = State;
    if (enable) {
        State |= state;
    } else {
        State &= static_cast<std::uint16_t>(~state);
    }
    // The caret is placed anew at every frame; every other flag may change the view's looks.
    if ((before ^ State) & ~(sfCursorVis | sfCursorIns)) DrawView();
    if ((state & sfFocused) && Owner != nullptr) {
        // Sent even when the flag already had this value, as only the mask is tested.
        Message(Owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
    }
}

void TView::Select() {
    if ((Options & ofSelectable) && Owner != nullptr) Owner->SetCurrent(this);
}

std::uint16_t TView::Execute() {
    return cmCancel;
}

void TView::EndModal(std::uint16_t command) {
    TView* top = TopView();
    // The test against this keeps a modal view that uses this default from calling itself without
    // end.
    if (top != nullptr && top != this) top->EndModal(command);
}

bool TView::Valid(std::uint16_t) {
    return true;
}

TView* TView::TopView() {
    TView* p = this;
    while (p != nullptr && !p->GetState(sfModal)) p = p->Owner;
    return p;
}

std::size_t TView::DataSize() {
    return 0;
}
void TView::GetData(void*) {}
void TView::SetData(const void*) {}

void TView::DragView(TEvent& event, std::uint8_t mode, const TRect& limits) {
    if (!(mode & dmDragMove) || Owner == nullptr) return;
    SetState(sfDragging, true);
    // The pointer's offset inside the view, kept so that the view does not jump: pressed at 13
    // with Origin.x 10 gives 3, and a move to 20 puts the view at 17.
    const TPoint grab = Owner->MakeLocal(event.Mouse.Where) - Origin;
    while (MouseEvent(event, evMouseMove)) {
        TPoint p = Owner->MakeLocal(event.Mouse.Where) - grab;
        // Keep at least one cell of the view inside the limits, and respect the mode's limits.
        p.x = std::min(std::max(p.x, limits.a.x - Size.x + 1), limits.b.x - 1);
        p.y = std::min(std::max(p.y, limits.a.y - Size.y + 1), limits.b.y - 1);
        if (mode & dmLimitLoX) p.x = std::max(p.x, limits.a.x);
        if (mode & dmLimitLoY) p.y = std::max(p.y, limits.a.y);
        // The high limits come last and win when the view is too large: width 100 in limits 0 to
        // 80 ends at -20, not 0.
        if (mode & dmLimitHiX) p.x = std::min(p.x, limits.b.x - Size.x);
        if (mode & dmLimitHiY) p.y = std::min(p.y, limits.b.y - Size.y);
        MoveTo(p.x, p.y);
    }
    SetState(sfDragging, false);
}

TView* Message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr) {
    if (receiver == nullptr) return nullptr;
    TEvent event;
    event.What = what;
    event.Message = {command, infoPtr};
    receiver->HandleEvent(event);
    // The cast relies on ClearEvent having stored a TView; a handler that only set What to
    // evNothing would return the sender's infoPtr.
    if (event.What == evNothing) return static_cast<TView*>(event.Message.InfoPtr);
    return nullptr;
}
