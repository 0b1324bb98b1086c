/*
 * Lays out a row of menu titles and turns keys, mouse presses and cmMenu into commands.
 * HandleEvent either queues an item's command directly or calls Open, which makes a title current
 * and runs the bar through its owner's ExecView. Either way the command comes back as a new event
 * through PutEvent.
 */
#include "framework/menu_bar.h"

#include "framework/commands.h"
#include "framework/group.h"

// The base class is initialised before menu_, so it takes the raw pointer while the parameter
// still holds the menu.
TMenuBar::TMenuBar(const TRect& bounds, std::unique_ptr<TMenu> menu)
    : TMenuView(bounds, menu.get(), nullptr), menu_(std::move(menu)) {
    // The bar sees keys before the focused view, so that Alt and a letter opens a menu.
    Options |= ofPreProcess;
}

TMenuBar::~TMenuBar() = default;

TRect TMenuBar::GetItemRect(const TMenuItem& item) const {
    // Column 0 is blank; each title is one space, its name and one space.
    int x = 1;
    for (const TMenuItem* p = Menu != nullptr ? Menu->Items.get() : nullptr; p != nullptr;
         p = p->Next.get()) {
        // Two names of 4 columns each take 6, so they cover columns 1 to 6 and 7 to 12.
        const int width = TildeTextWidth(p->Name) + 2;
        if (p == &item) return TRect(x, 0, x + width, 1);
        x += width;
    }
    // An item that is not in this menu gets an empty rectangle just past the last title.
    return TRect(x, 0, x, 1);
}

void TMenuBar::Draw(TDrawContext& dc) {
    const std::uint8_t normal = GetColor(TColorRole::MenuNormal);
    dc.Fill(GetExtent(), ' ', normal);
    if (Menu == nullptr) return;
    for (const TMenuItem* p = Menu->Items.get(); p != nullptr; p = p->Next.get()) {
        const TRect r = GetItemRect(*p);
        // Current alone is not enough, since it may still be set when the menu is not running.
        const TItemColors colors = ItemColors(*p, Running() && p == Current);
        dc.Fill(r, ' ', colors.Normal);
        dc.TildeText(r.a.x + 1, 0, p->Name, colors.Normal, colors.Shortcut);
    }
}

void TMenuBar::HandleEvent(TEvent& event) {
    TMenuView::HandleEvent(event);
    switch (event.What) {
        case evKeyDown: {
            const TKeyCode key = event.KeyDown.KeyCode;
            const char alt = GetAltChar(key);
            // A title's letter is tried before the items' keys; when the title is missing or
            // disabled, the same key is still looked up among the items.
            if (TMenuItem* title = alt != 0 ? FindItem(alt) : nullptr;
                title != nullptr && !title->Disabled) {
                if (title->SubMenu) {
                    Open(event, title, true);
                } else {
                    ClearEvent(event);
                    PutEvent(TEvent::Command(title->Command));
                }
            } else if (TMenuItem* item = ItemWithKey(key); item != nullptr && !item->Disabled) {
                ClearEvent(event);
                PutEvent(TEvent::Command(item->Command));
            }
            break;
        }
        case evMouseDown:
            if (TMenuItem* title = ItemAt(event.Mouse.Where)) {
                Open(event, title, true);
            } else {
                // A press on the bar beside the titles is used up without opening anything.
                ClearEvent(event);
            }
            break;
        case evCommand:
            if (event.Message.Command == cmMenu)
                Open(event, Menu != nullptr ? Menu->Default : nullptr, false);
            break;
        default:
            break;
    }
}

void TMenuBar::Open(TEvent& event, TMenuItem* item, bool drop) {
    ClearEvent(event);
    if (Owner == nullptr || item == nullptr) return;
    Current = item;
    Dropped = drop;
    // Returns once the menu is done; 0 means that there is no command to raise.
    const std::uint16_t command = Owner->ExecView(this);
    if (command != 0) PutEvent(TEvent::Command(command));
}
