/*
 * Shows the keys that fit the current focus and turns a click or key press into a command.
 * Drawing, hit testing and key handling each look up the definition afresh through CurrentDef, so
 * they follow the focus without being told. Draw records which definition it used, and Update
 * compares against that to decide whether to redraw. Painting and hit testing add up the same key
 * widths, which keeps clicks in line with what is on screen.
 */
#include "framework/status_line.h"

#include "framework/group.h"

namespace {

// The help context of the innermost focused view that names one, starting from the top group.
std::uint16_t FocusedHelpCtx(const TView* view) {
    while (view != nullptr && view->Owner != nullptr) view = view->Owner;
    std::uint16_t context = view != nullptr ? view->HelpCtx : 0;
    // Walks down the Current links until a view is no group or has no current view. Zero means no
    // context of its own: 5, 0, 12, 0 from the outside in gives 12.
    while (const auto* group = dynamic_cast<const TGroup*>(view)) {
        view = group->Current;
        if (view == nullptr) break;
        if (view->HelpCtx != 0) context = view->HelpCtx;
    }
    return context;
}

// Columns [first, first + width) of the key's text: one space, the text, one space.
int KeyWidth(const TStatusItem& item) {
    return item.Text.empty() ? 0 : TildeTextWidth(item.Text) + 2;
}

}  // namespace

TStatusLine::TStatusLine(const TRect& bounds, std::unique_ptr<TStatusDef> defs)
    : TView(bounds), defs_(std::move(defs)) {}

TStatusLine::~TStatusLine() = default;

const TStatusDef* TStatusLine::CurrentDef() const {
    const std::uint16_t context = FocusedHelpCtx(this);
    for (const TStatusDef* def = defs_.get(); def != nullptr; def = def->Next.get()) {
        // Both bounds are included, and the first match wins, so the chain's order decides between
        // overlapping ranges.
        if (context >= def->Min && context <= def->Max) return def;
    }
    return nullptr;
}

const TStatusItem* TStatusLine::ItemAt(TPoint where) const {
    const TStatusDef* def = CurrentDef();
    if (def == nullptr || !MouseInView(where)) return nullptr;
    const int column = MakeLocal(where).x;
    int x = 0;
    for (const TStatusItem* item = def->Items.get(); item != nullptr; item = item->Next.get()) {
        const int width = KeyWidth(*item);
        // With widths 9 and 6 the keys cover columns 0 to 8 and 9 to 14. A key without text has
        // width 0 and can't be hit.
        if (column >= x && column < x + width) return item;
        x += width;
    }
    return nullptr;
}

bool TStatusLine::PressedKeyAt(TPoint& where) const {
    const TStatusDef* def = CurrentDef();
    if (pressed_ == nullptr || def == nullptr) return false;
    int x = 0;
    for (const TStatusItem* item = def->Items.get(); item != nullptr; item = item->Next.get()) {
        // Compares addresses, so a pressed key that isn't in the current definition's chain is not
        // found and `where` stays as it was.
        if (item == pressed_) {
            where = MakeGlobal({x + 1, 0});
            return true;
        }
        x += KeyWidth(*item);
    }
    return false;
}

void TStatusLine::Update() {
    if (CurrentDef() != shownDef_) DrawView();
}

void TStatusLine::Draw(TDrawContext& dc) {
    const std::uint8_t normal = GetColor(TColorRole::StatusNormal);
    dc.Fill(GetExtent(), ' ', normal);
    const TStatusDef* def = CurrentDef();
    // Stored before the early return, so that an empty line counts as shown too and Update doesn't
    // ask for it again.
    shownDef_ = def;
    if (def == nullptr) return;
    int x = 0;
    for (const TStatusItem* item = def->Items.get(); item != nullptr; item = item->Next.get()) {
        const int width = KeyWidth(*item);
        if (width == 0) continue;
        const bool pressed = item == pressed_;
        const std::uint8_t color = pressed ? GetColor(TColorRole::StatusSelected) : normal;
        const std::uint8_t shortcut =
            GetColor(pressed ? TColorRole::StatusSelectedShortcut : TColorRole::StatusShortcut);
        dc.Fill(TRect(x, 0, x + width, 1), ' ', color);
        dc.TildeText(x + 1, 0, item->Text, color, shortcut);
        x += width;
    }
}

void TStatusLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    // The guard's destructor runs however this block is left, an exception included, so no key
    // stays drawn as pressed.
    if (event.What == evMouseDown) {
        // Follow the mouse until it is released; the key under it shows pressed meanwhile.
        class TRelease {
          public:
            explicit TRelease(TStatusLine& line) : line_(line) {}
            ~TRelease() {
                line_.pressed_ = nullptr;
                line_.DrawView();
            }
            TRelease(const TRelease&) = delete;
            TRelease& operator=(const TRelease&) = delete;

          private:
            TStatusLine& line_;
        } release(*this);
        // Tracking works on a copy, which leaves the original event intact for ClearEvent.
        TEvent mouse = event;
        do {
            pressed_ = ItemAt(mouse.Mouse.Where);
            DrawView();
        } while (MouseEvent(mouse, evMouseMove));
        // The key under the release counts, not the one first pressed; letting go outside the keys
        // raises nothing.
        const TStatusItem* item = mouse.What == evMouseUp ? ItemAt(mouse.Mouse.Where) : nullptr;
        ClearEvent(event);
        if (item != nullptr && item->Command != 0) PutEvent(TEvent::Command(item->Command));
    } else if (event.What == evKeyDown) {
        const TStatusDef* def = CurrentDef();
        for (const TStatusItem* item = def != nullptr ? def->Items.get() : nullptr; item != nullptr;
             item = item->Next.get()) {
            // Keys without text are matched here as well, so a definition can hold shortcuts that
            // aren't displayed. The event is rewritten in place, whereas a click queues a new one.
            if (item->KeyCode != kbNoKey && item->KeyCode == event.KeyDown.KeyCode) {
                event = TEvent::Command(item->Command);
                return;
            }
        }
    }
}
