// TLabel: a caption for another control. It is lit while its control has the focus, and a click
// or its hot key moves the focus there. Without a control it is a line of fixed text.
#pragma once

#include <string>

#include "framework/static_text.h"

class TLabel : public TStaticText {
  public:
    // `link` may be null: the label then is never lit and a click on it does nothing.
    TLabel(const TRect& bounds, std::string text, TView* link);

    // Paints the whole row in the label colour (lit or not), the text from the second column,
    // cut at the row's right edge, the hot letter in the shortcut colour.
    void Draw(TDrawContext& dc) override;
    void HandleEvent(TEvent& event) override;

    TView* Link;
    bool Light = false;

  private:
    void FocusLink(TEvent& event);
};
