#include "framework/menu_view.h"

#include <algorithm>
#include <cctype>

#include "framework/group.h"
#include "framework/menu_box.h"

namespace {

TMenuItem* FindItemWithKey(const TMenu* menu, TKeyCode code) {
    if (menu == nullptr || code == kbNoKey) return nullptr;
    for (TMenuItem* p = menu->Items.get(); p != nullptr; p = p->Next.get()) {
        if (p->SubMenu) {
            if (TMenuItem* found = FindItemWithKey(p->SubMenu.get(), code)) return found;
        } else if (p->KeyCode == code) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

TMenuView::TMenuView(const TRect& bounds, TMenu* menu, TMenuView* parentMenu)
    : TView(bounds), Menu(menu), ParentMenu(parentMenu) {}

TMenuItem* TMenuView::FindItem(char letter) const {
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (Menu == nullptr || wanted == 0) return nullptr;
    for (TMenuItem* p = Menu->Items.get(); p != nullptr; p = p->Next.get()) {
        if (p->HotLetter() == wanted) return p;
    }
    return nullptr;
}

TMenuView::TItemColors TMenuView::ItemColors(const TMenuItem& item, bool lit) const {
    if (item.Disabled) {
        const std::uint8_t dim = GetColor(TColorRole::MenuDisabled);
        return {dim, dim};
    }
    if (lit)
        return {GetColor(TColorRole::MenuSelected), GetColor(TColorRole::MenuSelectedShortcut)};
    return {GetColor(TColorRole::MenuNormal), GetColor(TColorRole::MenuShortcut)};
}

TMenuItem* TMenuView::ItemWithKey(TKeyCode code) const {
    return FindItemWithKey(Menu, code);
}

TMenuItem* TMenuView::ItemAt(TPoint where) const {
    if (Menu == nullptr || !MouseInView(where)) return nullptr;
    const TPoint local = MakeLocal(where);
    for (TMenuItem* p = Menu->Items.get(); p != nullptr; p = p->Next.get()) {
        if (GetItemRect(*p).Contains(local)) return p;
    }
    return nullptr;
}

TRect TMenuView::SubMenuBounds(const TMenuItem& item) const {
    int width = 10;
    int height = 2;
    if (item.SubMenu) {
        for (const TMenuItem* p = item.SubMenu->Items.get(); p != nullptr; p = p->Next.get()) {
            int w = TildeTextWidth(p->Name) + 6;
            if (!p->Param.empty()) w += TildeTextWidth(p->Param) + 2;
            width = std::max(width, w);
            ++height;
        }
    }
    const TRect r = GetItemRect(item);
    // Under a title the box starts one column left of the title's leading space; under an item
    // of a box it starts below the item's text.
    TPoint at{Origin.x + r.a.x - (IsBar() ? 1 : 0), Origin.y + r.b.y};
    if (Owner != nullptr && at.x + width > Owner->Size.x) at.x = Owner->Size.x - width;
    at.x = std::max(at.x, 0);
    return TRect(at, at + TPoint{width, height});
}

std::unique_ptr<TMenuView> TMenuView::NewSubView(const TRect& bounds, TMenu* menu,
                                                 TMenuView* parentMenu) {
    return std::make_unique<TMenuBox>(bounds, menu, parentMenu);
}

const TMenuView& TMenuView::Root() const {
    const TMenuView* view = this;
    while (view->ParentMenu != nullptr) view = view->ParentMenu;
    return *view;
}

TMenuItem* TMenuView::LastItem() const {
    TMenuItem* last = Menu != nullptr ? Menu->Items.get() : nullptr;
    while (last != nullptr && last->Next) last = last->Next.get();
    return last;
}

void TMenuView::Step(bool forwards) {
    if (Menu == nullptr || Menu->Items == nullptr) return;
    if (Current == nullptr) {
        Current = Menu->Items.get();
    } else if (forwards) {
        Current = Current->Next ? Current->Next.get() : Menu->Items.get();
    } else {
        TMenuItem* previous = nullptr;
        for (TMenuItem* p = Menu->Items.get(); p != Current; p = p->Next.get()) previous = p;
        Current = previous != nullptr ? previous : LastItem();
    }
}

std::uint16_t TMenuView::Execute() {
    // Whatever ends the run (an exception from below included), the menu is shown closed.
    // While it runs, the menu's help context is its current item's.
    struct TRunning {
        explicit TRunning(TMenuView& v) : View(v), HelpCtx(v.HelpCtx) { View.running_ = true; }
        ~TRunning() {
            View.running_ = false;
            View.Dropped = false;
            View.HelpCtx = HelpCtx;
            View.DrawView();
        }
        TRunning(const TRunning&) = delete;
        TRunning& operator=(const TRunning&) = delete;
        TMenuView& View;
        std::uint16_t HelpCtx;
    } running(*this);

    if (Current == nullptr && Menu != nullptr) Current = Menu->Default;
    chosen_ = 0;
    for (;;) {
        std::optional<TExit> exit = RunSubMenu();
        if (!exit) {
            HelpCtx = Current != nullptr ? Current->HelpCtx : 0;
            DrawView();  // the current item may have changed
            // The hidden cursor rests on the current item's first letter (one column into the
            // item's place, in the bar and in a box alike).
            if (Current != nullptr) Cursor = GetItemRect(*Current).a + TPoint{1, 0};
            TEvent event;
            GetEvent(event);
            if (event.What & evMouse) {
                exit = HandleMouse(event);
            } else if (event.What == evKeyDown) {
                exit = HandleKey(event);
            } else if (event.What == evCommand) {
                PutEvent(event);
                exit = TExit::Closed;
            }
        }
        if (exit) {
            exit_ = *exit;
            return exit_ == TExit::Chosen ? chosen_ : 0;
        }
    }
}

std::optional<TMenuView::TExit> TMenuView::RunSubMenu() {
    if (!Dropped || Current == nullptr || !Current->SubMenu || Current->Disabled ||
        Owner == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<TMenuView> box =
        NewSubView(SubMenuBounds(*Current), Current->SubMenu.get(), this);
    const std::uint16_t command = Owner->ExecView(box.get());
    switch (box->exit_) {
        case TExit::Chosen:
            chosen_ = command;
            return TExit::Chosen;
        case TExit::Closed:
            return TExit::Closed;
        case TExit::Back:
            Dropped = false;
            break;
        case TExit::Handed:
            // The menu bar keeps its menus dropped while the user moves between them.
            if (!IsBar()) Dropped = false;
            break;
    }
    return std::nullopt;
}

std::optional<TMenuView::TExit> TMenuView::Choose(TMenuItem* item) {
    if (item == nullptr || item->Disabled) return std::nullopt;
    if (item->SubMenu) {
        Dropped = true;
        return std::nullopt;
    }
    chosen_ = item->Command;
    return TExit::Chosen;
}

std::optional<TMenuView::TExit> TMenuView::HandTo(const TEvent& event) {
    if (ParentMenu == nullptr) return std::nullopt;
    PutEvent(event);
    return TExit::Handed;
}

std::optional<TMenuView::TExit> TMenuView::HandleKey(const TEvent& event) {
    const TKeyCode key = event.KeyDown.KeyCode;
    const bool bar = IsBar();
    switch (key) {
        case kbUp:
            if (!bar) Step(false);
            return std::nullopt;
        case kbDown:
            if (bar) return Choose(Current);
            Step(true);
            return std::nullopt;
        case kbLeft:
        case kbRight:
            // In a box they go to the menu bar, which moves to the neighbouring title.
            if (!bar) return HandTo(event);
            Step(key == kbRight);
            return std::nullopt;
        case kbHome:
            if (Menu != nullptr) Current = Menu->Items.get();
            return std::nullopt;
        case kbEnd:
            Current = LastItem();
            return std::nullopt;
        case kbEnter:
            return Choose(Current);
        case kbEsc:
            // A box under the menu bar closes the whole menu; a box under a box only itself.
            if (bar || ParentMenu == nullptr || ParentMenu->IsBar()) return TExit::Closed;
            return TExit::Back;
        default:
            break;
    }

    const char alt = GetAltChar(key);
    const char letter = static_cast<char>(event.KeyDown.CharCode());
    if (letter != 0 || (bar && alt != 0)) {
        if (TMenuItem* item = FindItem(letter != 0 ? letter : alt)) {
            Current = item;
            return Choose(item);
        }
    }
    // Alt and a title's letter switches to that title's menu.
    if (alt != 0 && !bar && ParentMenu != nullptr) {
        const TMenuView& root = Root();
        if (root.IsBar() && root.FindItem(alt) != nullptr) return HandTo(event);
    }
    // An item's own key chooses it from anywhere in the open menu.
    if (TMenuItem* item = Root().ItemWithKey(key); item != nullptr && !item->Disabled) {
        chosen_ = item->Command;
        return TExit::Chosen;
    }
    return std::nullopt;
}

std::optional<TMenuView::TExit> TMenuView::HandleMouse(const TEvent& event) {
    const TPoint where = event.Mouse.Where;
    const bool bar = IsBar();
    if (MouseInView(where)) {
        TMenuItem* item = ItemAt(where);
        if (event.What == evMouseUp) {
            // A release on a title keeps its menu open; on an item it chooses the item.
            if (item == nullptr) return bar ? std::optional<TExit>(TExit::Closed) : std::nullopt;
            Current = item;
            return Choose(item);
        }
        if (event.What & (evMouseDown | evMouseMove)) {
            if (item != nullptr) {
                Current = item;
                if (bar) Dropped = true;
            } else if (bar && event.What == evMouseDown) {
                return TExit::Closed;
            }
        }
        return std::nullopt;
    }
    if (ParentMenu != nullptr) {
        // Over the item that opened this box nothing changes.
        if (ParentMenu->Current != nullptr && ParentMenu->ItemAt(where) == ParentMenu->Current) {
            return std::nullopt;
        }
        for (const TMenuView* p = ParentMenu; p != nullptr; p = p->ParentMenu) {
            if (p->MouseInView(where)) return HandTo(event);
        }
    }
    // Pressed or released outside every part of the menu: it closes. Dragging outside does not.
    if (event.What & (evMouseDown | evMouseUp)) return TExit::Closed;
    return std::nullopt;
}
