// What the terminal driver has changed on the terminal, and the bytes that change each thing
// back, kept as plain data made beforehand so that a signal handler can give the terminal back
// however the program ends. Everything here that a handler calls is async-signal-safe: it uses
// only write(), poll(), nanosleep(), clock_gettime(), fcntl() and tcsetattr().
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// What the driver changes on the terminal, in the order it takes them; they are given back in
// the reverse order, each only if it is recorded as taken.
enum TTerminalStep : unsigned {
    kRawModes = 1,     // termios: raw input
    kOwnScreen = 2,    // the alternate screen (or, without one, the screen holds our picture)
    kDrawing = 4,      // the cursor hidden or moved, attributes and colours set
    kKeypad = 8,       // keypad transmit (smkx)
    kMetaEscape = 16,  // Alt keys as ESC
    kMouse = 32,       // mouse tracking
    kCaretShape = 64,  // the caret made a block for overwriting (at least once)
};
// The step taken last, where giving back starts.
inline constexpr unsigned kLastStep = kCaretShape;

// Button-event tracking (press, release, motion while a button is held) reported in SGR form.
inline constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
inline constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";

// A byte string a signal handler may write: plain data made beforehand.
struct TBytes {
    char Data[256] = {};
    std::size_t Length = 0;
    void Set(const std::string& text);
};

// The terminal as the driver holds it: which steps are taken, and what gives each back. The
// driver sets it up before it installs the signal handlers and changes it only while the ending
// signals are held back.
struct TTerminalGiveBack {
    int Tty = -1;
    termios Saved{};                 // the terminal's modes before the program took it
    std::atomic<unsigned> Taken{0};  // the TTerminalStep bits now in force
    // What gives each step back. The own screen's bytes depend on how the program ends: the
    // normal way leaves the alternate screen (or clears the screen without one); a signal or
    // the failure report leaves it too, or without one keeps the picture and puts the cursor on
    // a new line below it (the second is rewritten on a resize, hence two slots).
    TBytes GiveBackDrawing, GiveBackKeypad, GiveBackScreen, GiveBackShape, GiveBackMetaEscape;
    TBytes KeepPicture[2];
    std::atomic<int> ActivePicture{0};
    bool AltScreen = false;
    // While the give-back on the way out runs: when its time is up (CLOCK_MONOTONIC, in ns);
    // 0 otherwise, and then writes wait for the terminal as long as it takes.
    std::int64_t WriteDeadlineNs = 0;
};

// The one terminal the driver holds (there is at most one driver at a time).
extern TTerminalGiveBack heldTerminal;

// Writes all of `bytes` to `fd`, waiting for a terminal that refuses them for now only while the
// give-back's time lasts (see TBoundedWrites); false when not all went out.
bool WriteAll(int fd, const char* bytes, std::size_t length);
void WriteAll(int fd, const std::string& text);
void WriteAll(int fd, const TBytes& bytes);

// Gives back the recorded steps from `from` down to `downTo` (kMouse to kKeypad, say), last
// taken first, clearing each mark once its bytes are out.
void GiveBackSteps(unsigned from, unsigned downTo);
// The terminal's modes as found, if raw input is recorded as taken.
void GiveBackModes();

// For the give-back on the way out: the terminal's writes do not block, and all of them end
// within 2 s of the first such give-back (one in a signal handler that interrupted the failure
// report's keeps the report's time), after which what the terminal has not taken (a frozen
// window, output suspended by XOFF) is dropped.
class TBoundedWrites {
  public:
    TBoundedWrites();
    ~TBoundedWrites();
    TBoundedWrites(const TBoundedWrites&) = delete;
    TBoundedWrites& operator=(const TBoundedWrites&) = delete;

  private:
    int flags_;
    std::int64_t previousDeadline_;
};

// From a signal handler: the terminal as found, the picture kept where there is no alternate
// screen to leave.
void GiveBackNow();
