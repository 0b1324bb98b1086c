// TProgram: the group over the whole screen that owns the desktop, the menu bar and the status
// line, runs the event loop and paints every frame.
#pragma once

#include <optional>

#include "framework/group.h"
#include "framework/screen_buffer.h"
#include "framework/screen_driver.h"

class TDesktop;
class TMenuBar;
class TStatusLine;

class TProgram : public TGroup {
  public:
    // Builds nothing yet: Init() sets the program up, so that the overrides of the Init…
    // operations of a derived application take part.
    TProgram();
    // Disposes of the desktop, the menu bar and the status line and clears the globals.
    ~TProgram() override;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The screen the program runs on; set before Init().
    static void SetScreenDriver(TScreenDriver* driver) { driver_ = driver; }
    static TScreenDriver* ScreenDriver() { return driver_; }
    static TProgram* Application;

    // Takes the screen, then builds and inserts the desktop, the status line and the menu bar.
    void Init();
    virtual void InitScreen();
    virtual void InitDesktop();
    virtual void InitStatusLine();
    virtual void InitMenuBar();

    // The event loop; returns when it has ended with cmQuit.
    void Run();
    void GetEvent(TEvent& event) override;
    void PutEvent(const TEvent& event) override;
    virtual void Idle();
    void HandleEvent(TEvent& event) override;
    void EventError(TEvent& event) override;

    // Paints the whole screen into the back buffer and hands it to the driver.
    void Redraw();
    // Paints what has changed since the last frame (the areas the views asked for with
    // DrawView) into the back buffer and hands it to the driver; the program does it each time
    // before it waits for input.
    void Update();
    // Paints the whole screen afresh into `screen`, which takes the program's size.
    void DrawWhole(TScreenBuffer& screen);
    void Invalidate(const TRect& area) override;
    const TScreenBuffer& Screen() const { return screen_; }
    // Where the terminal's cursor goes: at the focused view's Cursor, shown as the caret (a
    // block while it overwrites) only in a view that shows one, else hidden; on the pressed
    // key of the status line while the mouse holds it. Nowhere when nothing has the focus or
    // the place is out of sight.
    TCursorState CursorState() const;
    // The view at the end of the chain of focused views (the program itself when none).
    const TView* FocusedView() const;
    // Lays the program out anew for a screen of `size` cells (an evScreenResized's).
    void ScreenResized(TPoint size);

  protected:
    TRect DesktopBounds() const;

  private:
    // Paints `area` (screen coordinates) of `screen`: blank, then every view over it.
    void Paint(TScreenBuffer& screen, const TRect& area);
    // Hands the back buffer to the driver with the cursor where CursorState() puts it.
    void FlushScreen();

    static TScreenDriver* driver_;
    TScreenBuffer screen_;
    TRect dirty_;  // what the next Update paints
    std::optional<TEvent> pending_;
};

// The desktop, menu bar and status line of the running program.
extern TDesktop* Desktop;
extern TMenuBar* MenuBar;
extern TStatusLine* StatusLine;
