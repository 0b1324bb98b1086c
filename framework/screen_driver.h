// TScreenDriver: the seam between the framework and a screen. The framework paints a whole frame
// into a TScreenBuffer and hands it over; the driver shows it and delivers input events.
#pragma once

#include "framework/event.h"
#include "framework/geometry.h"
#include "framework/screen_buffer.h"

// Where the terminal's cursor goes with a frame. In a field that shows a caret it is the caret
// (Visible), a block where the terminal can show one while the field overwrites (Block); else it
// is hidden and rests on the item that has the focus, since screen readers, braille displays and
// magnifiers follow it, visible or not. A place off the screen leaves it where writing ended.
struct TCursorState {
    TPoint Where{-1, -1};
    bool Visible = false;
    bool Block = false;
    friend bool operator==(const TCursorState&, const TCursorState&) = default;
};

class TScreenDriver {
  public:
    TScreenDriver() = default;
    virtual ~TScreenDriver() = default;

    // The screen's size in cells.
    virtual TPoint Size() const = 0;
    // Whether the screen shows colours; without them the framework uses its monochrome scheme.
    virtual bool HasColors() const { return true; }
    // Shows `frame` and puts the cursor as `cursor` says. When `frame` is the same buffer as
    // last time, it differs from that frame at most inside frame.Changed().
    virtual void Flush(const TScreenBuffer& frame, const TCursorState& cursor) = 0;
    // Waits for the next event (blocking while the user does nothing). A change of the screen's
    // size comes as evScreenResized, with the new size in Resized.Size (which Size() answers
    // from then on).
    virtual TEvent GetEvent() = 0;
    // Throws away input that has arrived but has not been read yet.
    virtual void DiscardInput() {}

  protected:
    // A driver is copied or moved only as the whole of what derives from it, never sliced.
    TScreenDriver(const TScreenDriver&) = default;
    TScreenDriver(TScreenDriver&&) = default;
    TScreenDriver& operator=(const TScreenDriver&) = default;
    TScreenDriver& operator=(TScreenDriver&&) = default;
};
