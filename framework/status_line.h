// TStatusLine: the bottom row of the screen with its keys. It sees every key before the views do
// and turns a key of its own into its command; a click on a key's text raises it too.
#pragma once

#include <memory>

#include "framework/status_def.h"
#include "framework/view.h"

class TStatusLine : public TView {
  public:
    // The line over `bounds` with the definitions `defs`, which it owns.
    TStatusLine(const TRect& bounds, std::unique_ptr<TStatusDef> defs);
    ~TStatusLine() override;
    TStatusLine(const TStatusLine&) = delete;
    TStatusLine& operator=(const TStatusLine&) = delete;

    void Draw(TDrawContext& dc) override;
    void HandleEvent(TEvent& event) override;

    // The definition for the help context of what has the focus now, if any.
    const TStatusDef* CurrentDef() const;
    // The key whose text lies under `where` (screen coordinates), if any.
    const TStatusItem* ItemAt(TPoint where) const;
    // While the mouse holds a key: true, with `where` set to the first letter of its text
    // (screen coordinates), where the terminal's cursor rests meanwhile.
    bool PressedKeyAt(TPoint& where) const;
    // Asks for the line to be shown anew when the help context of what has the focus now
    // selects other keys than the line shows; the program calls it while it is idle.
    void Update();

  private:
    std::unique_ptr<TStatusDef> defs_;
    const TStatusItem* pressed_ = nullptr;  // drawn pressed while the mouse holds it
    const TStatusDef* shownDef_ = nullptr;  // the keys the line was last drawn with
};
