/*
 * Runs a tree of views: painting goes from the first subview to the last, mouse hits are looked up
 * from the last to the first, and events reach subviews through Dispatch. Place is the one way in,
 * for owned views from Insert and for lent ones from ExecView, and the deleter in each pointer
 * remembers which it was. Current is the subview that holds the selection, and the focus too while
 * the group has it. A modal run loops in Execute until EndModal sets EndState and Valid agrees.
 */
#include "framework/group.h"

#include <algorithm>
#include <cstring>

#include "framework/commands.h"

void TSubviewDeleter::operator()(TView* view) const {
    // The deleter of the subviews that the group owns.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
    if (Owned) delete view;
}

TGroup::TGroup(const TRect& bounds) : TView(bounds) {}

TGroup::~TGroup() {
    Current = nullptr;
    // Later subviews lie over earlier ones; take them down from the top.
    while (!subviews_.empty()) subviews_.pop_back();
}

bool TGroup::CanTakeFocus(const TView& view) {
    return (view.Options & ofSelectable) && view.GetState(sfVisible) && !view.GetState(sfDisabled);
}

TView* TGroup::Insert(std::unique_ptr<TView> view) {
    if (!view || view->Owner != nullptr) return nullptr;
    return Place(TSubviewPtr(view.release(), TSubviewDeleter{true}));
}

TView* TGroup::Place(TSubviewPtr view) {
    TView* raw = view.get();
    raw->Owner = this;
    subviews_.push_back(std::move(view));
    // A view joining an active group has missed the SetState that activated the others.
    if (GetState(sfActive)) raw->SetState(sfActive, true);
    // ResetCurrent searches from the top, so it finds the view just added.
    if (CanTakeFocus(*raw)) ResetCurrent();
    raw->DrawView();
    return raw;
}

std::unique_ptr<TView> TGroup::Remove(TView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [view](const auto& p) { return p.get() == view; });
    if (it == subviews_.end()) return nullptr;
    // Done while the view is still a subview, so that it loses its focused and selected states
    // before it leaves.
    if (Current == view) SetCurrent(nullptr);
    view->DrawView();  // what lay under it shows again
    TSubviewPtr out = std::move(*it);
    subviews_.erase(it);
    out->Owner = nullptr;
    if (Current == nullptr) ResetCurrent();
    // Read before release(), which empties the pointer; a lent view must not come back as an
    // owning one.
    const bool owned = out.get_deleter().Owned;
    TView* raw = out.release();
    return owned ? std::unique_ptr<TView>(raw) : nullptr;
}

bool TGroup::Holds(const TView* view) const {
    return std::any_of(subviews_.begin(), subviews_.end(),
                       [view](const auto& p) { return p.get() == view; });
}

TView* TGroup::SubviewAt(TPoint where) const {
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if ((*it)->GetState(sfVisible) && (*it)->MouseInView(where)) return it->get();
    }
    return nullptr;
}

void TGroup::SetCurrent(TView* view) {
    if (Current == view) return;
    if (TView* old = Current) {
        // Focus is taken away before the selection and given after it, so a focused subview is
        // also the selected one.
        if (GetState(sfFocused)) old->SetState(sfFocused, false);
        old->SetState(sfSelected, false);
    }
    Current = view;
    if (view != nullptr) {
        view->SetState(sfSelected, true);
        if (GetState(sfFocused)) view->SetState(sfFocused, true);
    }
}

void TGroup::ResetCurrent() {
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (CanTakeFocus(**it)) {
            SetCurrent(it->get());
            return;
        }
    }
    SetCurrent(nullptr);
}

// Forwards steps towards lower indices. With 4 subviews and Current at 0, k = 1 gives (-1 % 4 + 4)
// % 4 = 3, the last one; the added n is needed because % keeps the sign. Current stays if no other
// subview can take the focus.
void TGroup::SelectNext(bool forwards) {
    if (Current == nullptr) return;
    const auto n = static_cast<std::ptrdiff_t>(subviews_.size());
    std::ptrdiff_t i = 0;
    while (i < n && subviews_[static_cast<std::size_t>(i)].get() != Current) ++i;
    if (i == n) return;
    const std::ptrdiff_t step = forwards ? -1 : 1;
    for (std::ptrdiff_t k = 1; k < n; ++k) {
        TView* candidate = subviews_[static_cast<std::size_t>(((i + step * k) % n + n) % n)].get();
        if (CanTakeFocus(*candidate)) {
            SetCurrent(candidate);
            return;
        }
    }
}

void TGroup::Invalidate(const TRect& area) {
    if (Owner == nullptr || !GetState(sfVisible)) return;
    TRect r = area;
    r.Intersect(GetExtent());
    if (r.Empty()) return;
    // From this group's coordinates to its owner's, once per level on the way up.
    r.Move(Origin.x, Origin.y);
    Owner->Invalidate(r);
}

void TGroup::Draw(TDrawContext& dc) {
    const TRect clip(dc.Clip().a - dc.Origin(), dc.Clip().b - dc.Origin());  // ours
    for (const auto& sub : subviews_) {
        TView& v = *sub;
        if (!v.GetState(sfVisible)) continue;
        // Tested with ShownBounds but painted with GetBounds below.
        TRect shown = v.ShownBounds();
        shown.Intersect(clip);
        if (shown.Empty()) continue;
        TDrawContext inner = dc.Sub(v.GetBounds());
        v.Draw(inner);
        if (v.GetState(sfShadow)) {
            const TRect b = v.GetBounds();
            const std::uint8_t attr = GetColor(TColorRole::Shadow);
            // Two strips, right and bottom, that do not overlap. If kShadowSize were (2,1), bounds
            // (5,3)-(15,8) would shade (15,4)-(17,9) and (7,8)-(15,9). They go through dc because
            // they lie outside the view's own clip, and they darken only what is already painted;
            // later subviews cover them.
            dc.Recolor(
                TRect(b.b.x, b.a.y + kShadowSize.y, b.b.x + kShadowSize.x, b.b.y + kShadowSize.y),
                attr);
            dc.Recolor(TRect(b.a.x + kShadowSize.x, b.b.y, b.b.x, b.b.y + kShadowSize.y), attr);
        }
    }
}

void TGroup::Dispatch(TView* view, TEvent& event, std::uint16_t options) {
    // A handler before may have closed (and deleted) the view: look at it only while it is ours.
    if (view == nullptr || event.What == evNothing || !Holds(view)) return;
    if ((view->Options & options) != options) return;
    // A disabled view still gets commands and broadcasts.
    if (view->GetState(sfDisabled) && (event.What & (evMouse | evKeyboard))) return;
    if ((event.What & view->EventMask) == 0) return;
    view->HandleEvent(event);
}

void TGroup::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evNothing) return;

    // Handlers may insert or remove views; walk over a copy and skip what has gone.
    std::vector<TView*> views;
    views.reserve(subviews_.size());
    for (const auto& p : subviews_) views.push_back(p.get());

    if (event.What & (evKeyboard | evCommand)) {
        // Keys and commands go to the ofPreProcess views, then Current, then the ofPostProcess
        // views. A handler that clears the event ends the round, since Dispatch passes on no
        // evNothing.
        Phase = TPhase::phPreProcess;
        for (TView* v : views) {
            Dispatch(v, event, ofPreProcess);
        }
        Phase = TPhase::phFocused;
        // Current is read only now, so a change made by a preprocessing view counts.
        Dispatch(Current, event);
        Phase = TPhase::phPostProcess;
        for (TView* v : views) {
            Dispatch(v, event, ofPostProcess);
        }
        Phase = TPhase::phFocused;
    } else if (event.What & evMouse) {
        Phase = TPhase::phFocused;
        Dispatch(SubviewAt(event.Mouse.Where), event);
    } else if (event.What & evBroadcast) {
        Phase = TPhase::phFocused;
        for (TView* v : views) Dispatch(v, event);
    }
}

void TGroup::SetState(std::uint16_t state, bool enable) {
    TView::SetState(state, enable);
    // Active and dragging reach every subview, but focus goes down only along the chain of current
    // views.
    if (state & (sfActive | sfDragging)) {
        for (const auto& p : subviews_) p->SetState(state & (sfActive | sfDragging), enable);
    }
    if ((state & sfFocused) && Current != nullptr) Current->SetState(sfFocused, enable);
}

// Zero in EndState means still running, so command 0 cannot end a run. If Valid refuses the ending
// command, EndState is cleared and the loop resumes.
std::uint16_t TGroup::Execute() {
    do {
        EndState = 0;
        do {
            TEvent event;
            GetEvent(event);
            HandleEvent(event);
            if (event.What != evNothing) EventError(event);
        } while (EndState == 0);
    } while (!Valid(EndState));
    return EndState;
}

// Undoes what ExecView did to run a view, however the run ends.
class TModalRun {
  public:
    // The initialisers must read Current, Options and Owner before Place, which sets Owner and may
    // change Current.
    TModalRun(TGroup& group, TView& view)
        : group_(group),
          view_(view),
          savedCurrent_(group.Current),
          savedOptions_(view.Options),
          inserted_(!view.Owner) {
        view.SetState(sfModal, true);
        if (inserted_) group.Place(TSubviewPtr(&view, TSubviewDeleter{false}));
        // Place selects only a view that can take the focus; this makes the modal view current
        // regardless.
        group.SetCurrent(&view);
    }
    ~TModalRun() {
        // The view may have left the group during the run (a Close); it was lent, not given.
        if (inserted_ && group_.Holds(&view_)) group_.Remove(&view_);
        // The earlier current view may have been removed during the run, so its pointer is used
        // only if still held.
        if (savedCurrent_ == nullptr || group_.Holds(savedCurrent_)) {
            group_.SetCurrent(savedCurrent_);
        }
        view_.SetState(sfModal, false);
        view_.Options = savedOptions_;
    }
    TModalRun(const TModalRun&) = delete;
    TModalRun& operator=(const TModalRun&) = delete;

  private:
    TGroup& group_;
    TView& view_;
    TView* savedCurrent_;
    std::uint16_t savedOptions_;
    bool inserted_;
};

std::uint16_t TGroup::ExecView(TView* view) {
    // A null view counts as a cancelled run.
    if (view == nullptr) return cmCancel;
    TModalRun run(*this, *view);
    return view->Execute();
}

// A group that is not modal itself leaves the command to TView::EndModal.
void TGroup::EndModal(std::uint16_t command) {
    if (GetState(sfModal)) {
        EndState = command;
    } else {
        TView::EndModal(command);
    }
}

// Stops at the first subview that refuses; a group without subviews agrees.
bool TGroup::Valid(std::uint16_t command) {
    return std::all_of(subviews_.begin(), subviews_.end(),
                       [command](const auto& p) { return p->Valid(command); });
}

void TGroup::EventError(TEvent& event) {
    if (Owner != nullptr) Owner->EventError(event);
}

std::size_t TGroup::DataSize() {
    std::size_t n = 0;
    for (const auto& p : subviews_) n += p->DataSize();
    return n;
}

// Records lie back to back in insertion order: sizes 2, 0 and 4 start at offsets 0, 2 and 2. The
// buffer needs DataSize() bytes, and inserting subviews in another order changes the layout.
void TGroup::GetData(void* rec) {
    auto* out = static_cast<unsigned char*>(rec);
    for (const auto& p : subviews_) {
        p->GetData(out);
        out += p->DataSize();
    }
}

// Must step through the buffer exactly as GetData does.
void TGroup::SetData(const void* rec) {
    const auto* in = static_cast<const unsigned char*>(rec);
    for (const auto& p : subviews_) {
        p->SetData(in);
        in += p->DataSize();
    }
}
