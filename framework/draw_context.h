// TDrawContext: where a view paints: the back buffer seen through the view's origin and clipped to
// what of the view is visible inside its owners.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/geometry.h"
#include "framework/screen_buffer.h"

class TDrawContext {
  public:
    // `origin` is the screen position of the view's (0,0); `clip` is in screen coordinates.
    TDrawContext(TScreenBuffer& screen, TPoint origin, TRect clip);

    // A context for a part of this one: `bounds` relative to this context's origin.
    TDrawContext Sub(const TRect& bounds) const;

    void Put(int x, int y, std::uint8_t ch, std::uint8_t attr);
    void Fill(const TRect& area, std::uint8_t ch, std::uint8_t attr);
    // Writes `text` from (x,y) on one row; returns the column after it.
    int Text(int x, int y, std::string_view text, std::uint8_t attr);
    // Writes `text` without its tildes, the characters between two tildes in `shortcut`; at most
    // `maxWidth` characters when it is not negative. Returns the column after it.
    int TildeText(int x, int y, std::string_view text, std::uint8_t normal, std::uint8_t shortcut,
                  int maxWidth = -1);
    // Gives the cells of `area` the attribute `attr`, keeping their characters (for shadows).
    void Recolor(const TRect& area, std::uint8_t attr);

    TPoint Origin() const { return origin_; }
    TRect Clip() const { return clip_; }
    TScreenBuffer& Screen() const { return *screen_; }

  private:
    // `area` (relative to the origin) on the screen, clipped.
    TRect OnScreen(const TRect& area) const;
    TScreenBuffer* screen_;
    TPoint origin_;
    TRect clip_;
};

// The length of a text as shown, without its tildes.
int TildeTextWidth(std::string_view text);
