/*
 * Sets up the screen and its three standard views, then feeds the event loop and repaints before
 * each wait for input. A driver must be set before Init(), which takes the screen's size and the
 * colour scheme from it. Drawing is deferred: Invalidate() only widens dirty_, and GetEvent() has
 * Update() paint that rectangle into screen_ and flush it before the driver is asked for an event.
 * The globals Desktop, MenuBar and StatusLine point to views that the group owns once Init() has
 * inserted them.
 */
#include "framework/program.h"

#include <stdexcept>

#include "framework/commands.h"
#include "framework/desktop.h"
#include "framework/menu.h"
#include "framework/menu_bar.h"
#include "framework/status_line.h"

TProgram* TProgram::Application = nullptr;
TScreenDriver* TProgram::driver_ = nullptr;
TDesktop* Desktop = nullptr;
TMenuBar* MenuBar = nullptr;
TStatusLine* StatusLine = nullptr;

// The bounds stay empty until Init() reads the size from the driver.
TProgram::TProgram() : TGroup(TRect(0, 0, 0, 0)) {
    State = sfVisible | sfSelected | sfFocused | sfModal;
    Options = 0;
}

TProgram::~TProgram() {
    for (TView* view : {static_cast<TView*>(Desktop), static_cast<TView*>(MenuBar),
                        static_cast<TView*>(StatusLine)}) {
        // Remove() gives the ownership back and reset() destroys the view at once, while the
        // program is still a whole TProgram.
        if (view != nullptr && Holds(view)) Remove(view).reset();
    }
    Desktop = nullptr;
    MenuBar = nullptr;
    StatusLine = nullptr;
    if (Application == this) Application = nullptr;
}

void TProgram::Init() {
    // Thrown before Application is set, so a failed start leaves that global as it was.
    if (driver_ == nullptr) throw std::logic_error("TProgram::Init: no screen driver set");
    Application = this;
    InitScreen();
    const TPoint size = driver_->Size();
    TView::ChangeBounds(TRect(0, 0, size.x, size.y));
    screen_.Resize(size.x, size.y);
    dirty_ = GetExtent();
    InitDesktop();
    InitStatusLine();
    InitMenuBar();
    // An override may leave its global null, and then that view is simply not there; the rest of
    // the class tests for it.
    if (Desktop != nullptr) Insert(std::unique_ptr<TDesktop>(Desktop));
    if (StatusLine != nullptr) Insert(std::unique_ptr<TStatusLine>(StatusLine));
    if (MenuBar != nullptr) Insert(std::unique_ptr<TMenuBar>(MenuBar));
}

void TProgram::InitScreen() {
    ActiveColorScheme = driver_->HasColors() ? &kColorScheme : &kMonochromeScheme;
}

// Leaves the top row to the menu bar and the bottom row to the status line: a screen of 80 by 25
// gives (0, 1) to (80, 24), which is rows 1 to 23.
TRect TProgram::DesktopBounds() const {
    TRect r = GetExtent();
    r.a.y += 1;
    r.b.y -= 1;
    return r;
}

void TProgram::InitDesktop() {
    // Init() hands it to the program, which owns it from then on.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    Desktop = new TDesktop(DesktopBounds());
}

void TProgram::InitStatusLine() {
    TRect r = GetExtent();
    r.a.y = r.b.y - 1;
    // Init() hands it to the program, which owns it from then on.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    StatusLine =
        new TStatusLine(r, NewStatusDef(0, 0xFFFF, NewStatusKey("~Alt-X~ Exit", kbAltX, cmQuit)));
}

void TProgram::InitMenuBar() {
    TRect r = GetExtent();
    r.b.y = r.a.y + 1;
    // Init() hands it to the program, which owns it from then on.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    MenuBar = new TMenuBar(r, NewMenu(nullptr));
}

void TProgram::Run() {
    Execute();
}

void TProgram::GetEvent(TEvent& event) {
    // An event that was put back is delivered first, without idling, painting or waiting, but it
    // still passes the status line below.
    if (pending_) {
        event = *pending_;
        pending_.reset();
    } else {
        // Painting comes before the wait, so the effect of the last event is on the screen while
        // the driver blocks. A resize is used up here, and the next turn paints the new layout.
        for (;;) {
            Idle();
            Update();
            event = driver_->GetEvent();
            if (event.What != evScreenResized) break;
            ScreenResized(event.Resized.Size);
        }
        // A character that is also Alt and a letter (a terminal that sets the eighth bit for
        // Alt) is typed text only where the focused view takes it; anywhere else it is the Alt
        // key, so that the menus, the commands and the dialogs' hot keys answer.
        if (event.What == evKeyDown && event.KeyDown.AltLetter != 0) {
            const TView* focused = FocusedView();
            if (focused == this || !focused->GetState(sfFocused) ||
                !focused->TakesText(event.KeyDown.CharCode())) {
                event.KeyDown.KeyCode = GetAltCode(event.KeyDown.AltLetter);
            }
            // Cleared once decided, so that the same key is not judged again if it is put back.
            event.KeyDown.AltLetter = 0;
        }
    }
    // The status line sees keys and clicks on itself before any other view, even while a
    // dialog or a menu runs modally.
    if (StatusLine != nullptr) {
        if ((event.What & evKeyDown) ||
            ((event.What & evMouseDown) && SubviewAt(event.Mouse.Where) == StatusLine)) {
            StatusLine->HandleEvent(event);
        }
    }
}

// There is one slot: a second event put back before the next GetEvent() replaces the first.
void TProgram::PutEvent(const TEvent& event) {
    pending_ = event;
}

// Runs once before each wait, not repeatedly while the driver blocks.
void TProgram::Idle() {
    if (StatusLine != nullptr) StatusLine->Update();
}

void TProgram::HandleEvent(TEvent& event) {
    // The group goes first, so cmQuit ends the run only if the event is still that command
    // afterwards.
    TGroup::HandleEvent(event);
    if (event.What == evCommand && event.Message.Command == cmQuit) {
        EndModal(cmQuit);
        ClearEvent(event);
    }
}

void TProgram::EventError(TEvent&) {}

// The dirty area is a single rectangle, so changes at (0, 0)-(5, 1) and (70, 20)-(80, 21) make the
// next frame repaint (0, 0)-(80, 21).
void TProgram::Invalidate(const TRect& area) {
    TRect r = area;
    r.Intersect(GetExtent());
    dirty_.Union(r);
}

void TProgram::Paint(TScreenBuffer& screen, const TRect& area) {
    // Without the blank fill, cells that no view covers would keep what an earlier frame left
    // there.
    TDrawContext blank(screen, TPoint{}, area);
    blank.Fill(area, ' ', 0x07);
    TDrawContext dc(screen, Origin, area);
    if (!dc.Clip().Empty()) Draw(dc);
}

void TProgram::DrawWhole(TScreenBuffer& screen) {
    if (screen.Width() != Size.x || screen.Height() != Size.y) screen.Resize(Size.x, Size.y);
    Paint(screen, screen.Extent());
}

void TProgram::Redraw() {
    const TPoint size = driver_->Size();
    if (screen_.Width() != size.x || screen_.Height() != size.y) screen_.Resize(size.x, size.y);
    dirty_ = TRect();
    Paint(screen_, screen_.Extent());
    screen_.SetChanged(screen_.Extent());
    FlushScreen();
}

void TProgram::Update() {
    const TPoint size = driver_->Size();
    if (screen_.Width() != size.x || screen_.Height() != size.y) {
        screen_.Resize(size.x, size.y);
        // Resize() has blanked every cell, so a partial repaint would leave the rest empty.
        dirty_ = screen_.Extent();
    }
    TRect area = dirty_;
    area.Intersect(screen_.Extent());
    // Cleared before painting, so that an Invalidate() made while a view draws is kept for the
    // next frame.
    dirty_ = TRect();
    if (!area.Empty()) Paint(screen_, area);
    // Handed over even when nothing was painted, since the cursor may have moved.
    screen_.SetChanged(area);
    FlushScreen();
}

void TProgram::FlushScreen() {
    driver_->Flush(screen_, CursorState());
}

const TView* TProgram::FocusedView() const {
    const TView* view = this;
    while (const auto* group = dynamic_cast<const TGroup*>(view)) {
        if (group->Current == nullptr) break;
        view = group->Current;
    }
    return view;
}

TCursorState TProgram::CursorState() const {
    TCursorState state;
    if (StatusLine != nullptr && Holds(StatusLine) && StatusLine->PressedKeyAt(state.Where)) {
        return state;
    }
    const TView* view = this;
    // Narrowed at each level, so a cursor inside its own view still counts as out of sight where
    // an enclosing group cuts it off. In a group that ends at column 30, a view starting at 25
    // with its cursor at 8 gives column 33, and the state stays hidden with no place.
    TRect clip = screen_.Extent();
    while (const auto* group = dynamic_cast<const TGroup*>(view)) {
        if (group->Current == nullptr) break;
        view = group->Current;
        const TPoint origin = view->MakeGlobal(TPoint{});
        clip.Intersect(TRect(origin, origin + view->Size));
    }
    if (view == this || !view->GetState(sfVisible | sfFocused)) return state;
    const TPoint where = view->MakeGlobal(view->Cursor);
    if (!clip.Contains(where)) return state;
    state.Where = where;
    state.Visible = view->GetState(sfCursorVis);
    state.Block = state.Visible && view->GetState(sfCursorIns);
    return state;
}

void TProgram::ScreenResized(TPoint size) {
    // The size must change first, because DesktopBounds() is worked out from it. Naming TView
    // bypasses any override, and the three views are laid out one by one below.
    TView::ChangeBounds(TRect(0, 0, size.x, size.y));
    screen_.Resize(size.x, size.y);
    dirty_ = GetExtent();
    if (Desktop != nullptr) Desktop->ChangeBounds(DesktopBounds());
    if (MenuBar != nullptr) MenuBar->ChangeBounds(TRect(0, 0, size.x, 1));
    if (StatusLine != nullptr) StatusLine->ChangeBounds(TRect(0, size.y - 1, size.x, size.y));
}
