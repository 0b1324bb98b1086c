/*
 * Turns keys that the window and its subviews left alone into messages, Esc into a cmCancel
 * command and Enter into a cmDefault broadcast, and ends a modal run on an answer command.
 */
#include "framework/dialog.h"

#include "framework/commands.h"

TDialog::TDialog(const TRect& bounds, std::string title) : TWindow(bounds, std::move(title)) {
    Flags = wfMove | wfClose;
}

void TDialog::HandleEvent(TEvent& event) {
    TWindow::HandleEvent(event);
    if (event.What == evKeyDown) {
        if (event.KeyDown.KeyCode == kbEsc) {
            ClearEvent(event);
            PutEvent(TEvent::Command(cmCancel));
        } else if (event.KeyDown.KeyCode == kbEnter) {
            ClearEvent(event);
            PutEvent(TEvent::Broadcast(cmDefault));
        }
    } else if (event.What == evCommand) {
        switch (event.Message.Command) {
            case cmOK:
            case cmCancel:
            case cmYes:
            case cmNo:
                // Outside a modal run the answer is left uncleared for other handlers.
                if (GetState(sfModal)) {
                    EndModal(event.Message.Command);
                    ClearEvent(event);
                }
                break;
            default:
                break;
        }
    }
}

bool TDialog::Valid(std::uint16_t command) {
    // Cancel short-circuits the check, so no subview can refuse it.
    return command == cmCancel || TWindow::Valid(command);
}
