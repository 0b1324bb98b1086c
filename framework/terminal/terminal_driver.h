// TTerminalDriver: the screen driver for the real terminal, the controlling terminal (/dev/tty).
// It reads the terminal's terminfo entry, sets the terminal's modes itself (raw input, the
// program's own screen, keypad transmit, Alt keys as ESC, mouse tracking) and gives every one of
// them back however the program ends; the frames go out through TCellWriter in the terminal's
// own control sequences. Only terminfo.cpp and terminal_codes.cpp include curses.
#pragma once

#include <memory>
#include <string>

#include "framework/screen_driver.h"

class TTerminalDriver final : public TScreenDriver {
  public:
    // The largest screen drawn: a terminal with more columns or rows shows the program in its
    // top left corner, this large, and the rest stays blank. Memory grows with the cells drawn.
    static constexpr int kMaxColumns = 4096;
    static constexpr int kMaxRows = 2048;

    // Takes the controlling terminal: raw input, the program's own screen, keypad transmit, Alt
    // keys sent as ESC and the key, mouse tracking, and handlers that give the terminal back
    // before a signal ends the process. Standard input and output are not used. When there is no
    // usable terminal (no /dev/tty, TERM not set or too long, unknown to terminfo, unable to move
    // the cursor, too few free file descriptors) it changes nothing, returns null and sets
    // `error` to one line saying why, without the program's name. There is at most one driver at
    // a time. The characters go out in the character set of the LC_CTYPE locale in force, which
    // the caller sets (the program's main takes it from the environment).
    static std::unique_ptr<TTerminalDriver> Open(std::string& error);
    // The same on the terminal open as `tty` (a duplicate of it is kept), which need not be the
    // controlling one: for measuring what the driver writes on a pseudo-terminal.
    static std::unique_ptr<TTerminalDriver> Open(int tty, std::string& error);
    // Gives the terminal back as it was found: modes, cursor shown, keypad and Alt-key modes as
    // they were, mouse tracking off, the program's screen gone.
    ~TTerminalDriver() override;

    TTerminalDriver(const TTerminalDriver&) = delete;
    TTerminalDriver& operator=(const TTerminalDriver&) = delete;

    // For the failure report, which the program prints on standard output right after: gives
    // the terminal back like the destructor, but the last picture stays in sight, drawn again on
    // the normal screen where the program had a screen of its own, with the cursor on the line
    // below it. Signals that would end the process stay blocked, so that the report is printed
    // whole. Does nothing when no driver holds the terminal, or when it has been given back.
    // Allocates nothing that must succeed: without memory for the picture only it is left out.
    // Its writes wait at most 2 s in all for a terminal that takes nothing; the rest is dropped.
    static void ReleaseForReport();
    // `cleanup` runs in the handler of any signal that ends the process while a driver holds
    // the terminal, after the terminal has been given back and before the process dies; it must
    // be async-signal-safe. Null for none.
    static void SetSignalCleanup(void (*cleanup)());

    TPoint Size() const override;
    bool HasColors() const override;
    void Flush(const TScreenBuffer& frame, const TCursorState& cursor) override;
    // Blocks until a key, a mouse action or a change of size arrives. Ctrl-Z is not delivered: it
    // suspends the program (as a SIGTSTP does), which repaints its screen when continued.
    TEvent GetEvent() override;
    void DiscardInput() override;

    struct TImpl;

  private:
    explicit TTerminalDriver(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> impl_;
};
