// TTerminalDriver: the screen driver for the real terminal, the controlling terminal (/dev/tty).
// ncursesw takes the terminal and gives it back; the frames go out through TCellWriter in the
// terminal's own control sequences from terminfo. Only its source file includes curses.
#pragma once

#include <memory>
#include <string>

#include "framework/screen_driver.h"

class TTerminalDriver final : public TScreenDriver {
  public:
    // Takes the controlling terminal: raw input, the program's own screen, mouse tracking, and
    // handlers that give the terminal back before a fatal signal ends the process or a failure
    // report is printed. Standard input and output are not used. When there is no usable terminal
    // (no /dev/tty, TERM not set, unknown to terminfo, or unable to move the cursor) it changes
    // nothing, returns null and sets `error` to one line saying why, without the program's name.
    // There is at most one driver at a time.
    static std::unique_ptr<TTerminalDriver> Open(std::string& error);
    // The same on the terminal open as `tty` (a duplicate of it is kept), which need not be the
    // controlling one: for measuring what the driver writes on a pseudo-terminal.
    static std::unique_ptr<TTerminalDriver> Open(int tty, std::string& error);
    // Gives the terminal back as it was found: modes, cursor, mouse tracking off, the program's
    // screen gone.
    ~TTerminalDriver() override;

    TTerminalDriver(const TTerminalDriver&) = delete;
    TTerminalDriver& operator=(const TTerminalDriver&) = delete;

    TPoint Size() const override;
    bool HasColors() const override;
    void Flush(const TScreenBuffer& frame, TPoint cursor, bool cursorVisible) override;
    // Blocks until a key, a mouse action or a change of size arrives. Ctrl-Z is not delivered: it
    // suspends the program (as a SIGTSTP does), which repaints its screen when continued.
    TEvent GetEvent() override;
    void DiscardInput() override;

    struct TImpl;

  private:
    explicit TTerminalDriver(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> impl_;
};
