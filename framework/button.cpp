/*
 * Draws a push button and turns a click, a key or the cmDefault broadcast into a queued command
 * event. All of these end in Press, so the command is sent from one place. Down shifts both the
 * face and the title, while AmDefault is kept in step between buttons by broadcasts through the
 * owner: an ordinary button grabs the default role with the focus and gives it back on losing it.
 */
#include "framework/button.h"

#include <algorithm>

#include "framework/commands.h"
#include "framework/group.h"
#include "framework/hot_key.h"

TButton::TButton(const TRect& bounds, std::string title, std::uint16_t command, std::uint8_t flags)
    : TView(bounds),
      Title(std::move(title)),
      Command(command),
      Flags(flags),
      AmDefault((flags & bfDefault) != 0) {
    // With both process flags the button is offered keys before and after the focused view;
    // HandleEvent reads the owner's Phase to tell the passes apart.
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
    Cursor = TitleAt();
}

TPoint TButton::TitleAt() const {
    // The last column belongs to the shadow, so a title 2 wide on a 10-column button starts at (9
    // - 2) / 2 = 3, or at 4 while held down; a title wider than the face starts at its left edge.
    const int faceWidth = Size.x - 1;
    const int start = std::max(0, (faceWidth - TildeTextWidth(Title)) / 2);
    return {(Down ? 1 : 0) + start, (Size.y - 2) / 2};
}

bool TButton::OnFace(TPoint where) const {
    const TPoint p = MakeLocal(where);
    // The test uses the face's resting place even while Down has shifted the drawing, so the edge
    // does not move under the pointer.
    return p.x >= 0 && p.x < Size.x - 1 && p.y >= 0 && p.y < Size.y - 1;
}

void TButton::Draw(TDrawContext& dc) {
    const int w = Size.x;
    const int h = Size.y;
    const std::uint8_t shadow = GetColor(TColorRole::ButtonShadow);
    dc.Fill(GetExtent(), ' ', shadow);

    TColorRole face = TColorRole::ButtonNormal;
    TColorRole letter = TColorRole::ButtonShortcut;
    // Disabled outranks focused and focused outranks default; in an inactive window neither of the
    // last two shows.
    if (GetState(sfDisabled)) {
        face = letter = TColorRole::ButtonDisabled;
    } else if (GetState(sfActive) && GetState(sfSelected)) {
        face = TColorRole::ButtonFocused;
    } else if (GetState(sfActive) && AmDefault) {
        face = TColorRole::ButtonDefault;
    }
    const std::uint8_t faceAttr = GetColor(face);
    const int shift = Down ? 1 : 0;
    const int faceWidth = w - 1;
    dc.Fill(TRect(shift, 0, shift + faceWidth, h - 1), ' ', faceAttr);
    Cursor = TitleAt();
    dc.TildeText(Cursor.x, Cursor.y, Title, faceAttr, GetColor(letter),
                 faceWidth - Cursor.x + shift);

    if (!Down) {
        dc.Put(w - 1, 0, kButtonShadowRight, shadow);
        for (int y = 1; y < h - 1; ++y) dc.Put(w - 1, y, 219, shadow);  // █ beside a tall face
        for (int x = 1; x < w; ++x) dc.Put(x, h - 1, kButtonShadowBottom, shadow);
    }
}

void TButton::Press() {
    PutEvent(TEvent::Command(Command, this));
}

void TButton::MakeDefault(bool enable) {
    // The bfDefault button does not broadcast; it answers the other buttons' broadcasts in
    // HandleEvent.
    if (Flags & bfDefault) return;
    AmDefault = enable;
    if (Owner != nullptr) {
        Message(Owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    }
    DrawView();
}

void TButton::SetState(std::uint16_t state, bool enable) {
    TView::SetState(state, enable);
    if (state & sfFocused) MakeDefault(enable);
}

void TButton::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown) {
        // The shadow is not part of the button.
        if (!OnFace(event.Mouse.Where)) return;
        TView::HandleEvent(event);
        Down = true;
        DrawView();
        while (MouseEvent(event, evMouseMove | evMouseAuto)) {
            const bool over = OnFace(event.Mouse.Where);
            if (over != Down) {
                Down = over;
                DrawView();
            }
        }
        Down = false;
        DrawView();
        // Releasing off the face cancels the click: no command is sent, yet the event is still
        // consumed.
        if (event.What == evMouseUp && OnFace(event.Mouse.Where)) Press();
        ClearEvent(event);
        return;
    }
    TView::HandleEvent(event);

    switch (event.What) {
        case evKeyDown: {
            // Alt+letter from anywhere in the window; the plain letter only once the focused
            // view has let it pass (an input line keeps the letters typed into it).
            const bool plain = Owner != nullptr && Owner->Phase == TPhase::phPostProcess;
            const bool space = GetState(sfFocused) && event.KeyDown.CharCode() == ' ';
            if (IsHotKey(event.KeyDown.KeyCode, HotLetter(Title), plain) || space) {
                Press();
                ClearEvent(event);
            }
            break;
        }
        case evBroadcast:
            switch (event.Message.Command) {
                case cmDefault:
                    if (AmDefault && !GetState(sfDisabled)) {
                        Press();
                        ClearEvent(event);
                    }
                    break;
                case cmGrabDefault:
                case cmReleaseDefault:
                    if ((Flags & bfDefault) && event.Message.InfoPtr != this) {
                        // A grab makes this false and a release makes it true, so the bfDefault
                        // button yields Enter while an ordinary one has the focus.
                        AmDefault = event.Message.Command == cmReleaseDefault;
                        DrawView();
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}
