// TScreenDriver: the seam between the framework and a screen. The framework paints a whole frame
// into a TScreenBuffer and hands it over; the driver shows it and delivers input events.
#pragma once

#include "framework/event.h"
#include "framework/geometry.h"
#include "framework/screen_buffer.h"

class TScreenDriver {
  public:
    TScreenDriver() = default;
    virtual ~TScreenDriver() = default;

    // The screen's size in cells.
    virtual TPoint Size() const = 0;
    // Whether the screen shows colours; without them the framework uses its monochrome scheme.
    virtual bool HasColors() const { return true; }
    // Shows `frame`; `cursor` is where the caret goes when `cursorVisible`, else it is hidden.
    // When `frame` is the same buffer as last time, it differs from that frame at most inside
    // frame.Changed().
    virtual void Flush(const TScreenBuffer& frame, TPoint cursor, bool cursorVisible) = 0;
    // Waits for the next event (blocking while the user does nothing). A change of the screen's
    // size comes as evScreenResized.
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
