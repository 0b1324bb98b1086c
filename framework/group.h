// TGroup: a view made of subviews. Insertion order is the Tab order and the order of data
// transfer; a later subview lies over the earlier ones. A group owns what is inserted into it; a
// view it only runs modally keeps its place for the run and stays the caller's.
#pragma once

#include <memory>
#include <vector>

#include "framework/view.h"

enum class TPhase { phFocused, phPreProcess, phPostProcess };

// Deletes a subview that its group owns and leaves alone one that it only borrowed.
struct TSubviewDeleter {
    bool Owned = true;
    void operator()(TView* view) const;
};
using TSubviewPtr = std::unique_ptr<TView, TSubviewDeleter>;

class TGroup : public TView {
  public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;

    // Inserts `view` over the others and makes it the current one if it can take the focus.
    TView* Insert(std::unique_ptr<TView> view);
    template <class T>
    T* Insert(std::unique_ptr<T> view) {
        T* raw = view.get();
        Insert(std::unique_ptr<TView>(std::move(view)));
        return raw;
    }
    // Takes `view` out of the group and hands it back to the caller; a view the group only
    // borrowed is taken out too, but nothing comes back (it was never the group's).
    std::unique_ptr<TView> Remove(TView* view);

    // The subviews in insertion order.
    const std::vector<TSubviewPtr>& Subviews() const { return subviews_; }
    bool Holds(const TView* view) const;
    // The topmost subview that is visible and contains `where` (screen coordinates).
    TView* SubviewAt(TPoint where) const;

    TView* Current = nullptr;
    TPhase Phase = TPhase::phFocused;
    std::uint16_t EndState = 0;

    void SetCurrent(TView* view);
    // Makes the last inserted view that can take the focus the current one.
    void ResetCurrent();
    // Moves the focus to the preceding (forwards) or following (not forwards) subview, in
    // insertion order, that can take it, wrapping at both ends.
    void SelectNext(bool forwards);

    // Paints the subviews, back to front, that reach into the context's clip.
    void Draw(TDrawContext& dc) override;
    // Asks for `area` (this group's coordinates) to be painted anew in the next frame: the part
    // inside the group goes on to the owner, and the program collects it.
    virtual void Invalidate(const TRect& area);
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t state, bool enable) override;

    std::uint16_t Execute() override;
    // Runs `view` modally inside this group until it ends, and returns the command that ended
    // it. A view without an owner is lent to the group for the run and taken out again
    // afterwards; it stays the caller's, whatever happens during the run.
    std::uint16_t ExecView(TView* view);
    void EndModal(std::uint16_t command) override;
    bool Valid(std::uint16_t command) override;
    // An event that nobody handled during a modal run.
    virtual void EventError(TEvent& event);

    std::size_t DataSize() override;
    void GetData(void* rec) override;
    void SetData(const void* rec) override;

  protected:
    static bool CanTakeFocus(const TView& view);

  private:
    friend class TModalRun;
    TView* Place(TSubviewPtr view);
    // Hands `event` to `view` if it is still a subview, has all of `options` and takes the event.
    void Dispatch(TView* view, TEvent& event, std::uint16_t options = 0);
    std::vector<TSubviewPtr> subviews_;
};
