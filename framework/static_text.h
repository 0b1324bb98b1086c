// TStaticText: fixed text in a window. A text that begins with byte 3 is centred on its rows;
// otherwise it starts at each row's left edge. It never takes the focus.
#pragma once

#include <string>

#include "framework/view.h"

// The mark at the start of a text (or of one of its lines) that centres it.
inline constexpr char kCenterMark = '\x03';

class TStaticText : public TView {
  public:
    TStaticText(const TRect& bounds, std::string text);

    // Paints the whole view in the dialog's text colour. A line break ('\n') starts a new row;
    // a line wider than the view wraps at its last space that fits (or is cut at the edge).
    void Draw(TDrawContext& dc) override;

    std::string Text;
};
