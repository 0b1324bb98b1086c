/*
 * Shows a caption and passes the focus on to the control it is linked to. A click or the hot key
 * reaches FocusLink, which selects the control and consumes the event. The lit state is not set
 * there: it follows the broadcasts that report the linked control gaining or losing the focus.
 */
#include "framework/label.h"

#include "framework/commands.h"
#include "framework/group.h"
#include "framework/hot_key.h"

// The control may already have the focus when its label is made, so Light starts from the
// control's state instead of waiting for a broadcast.
TLabel::TLabel(const TRect& bounds, std::string text, TView* link)
    : TStaticText(bounds, std::move(text)),
      Link(link),
      Light(link != nullptr && link->GetState(sfFocused)) {
    Options |= ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
}

void TLabel::Draw(TDrawContext& dc) {
    const std::uint8_t attr = GetColor(Light ? TColorRole::LabelFocused : TColorRole::DialogText);
    dc.Fill(GetExtent(), ' ', attr);
    if (Size.x > 1) {
        dc.TildeText(1, 0, Text, attr, GetColor(TColorRole::LabelShortcut), Size.x - 1);
    }
}

void TLabel::FocusLink(TEvent& event) {
    // Without a control the event is not cleared, so it stays available to other views.
    if (Link == nullptr) return;
    if (Link->Options & ofSelectable) Link->Select();
    ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
    TStaticText::HandleEvent(event);
    switch (event.What) {
        case evMouseDown:
            FocusLink(event);
            break;
        case evKeyDown: {
            // Alt+letter from anywhere; the plain letter once the focused control has let it
            // pass (an input line keeps the letters it is typed).
            const bool plain = Owner != nullptr && Owner->Phase == TPhase::phPostProcess;
            if (IsHotKey(event.KeyDown.KeyCode, HotLetter(Text), plain)) FocusLink(event);
            break;
        }
        case evBroadcast:
            if (Link != nullptr && event.Message.InfoPtr == Link &&
                (event.Message.Command == cmReceivedFocus ||
                 event.Message.Command == cmReleasedFocus)) {
                Light = event.Message.Command == cmReceivedFocus;
                DrawView();
            }
            break;
        default:
            break;
    }
}
