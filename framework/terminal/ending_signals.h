// The terminal driver's signal handlers. Every signal whose default action ends the process
// gives the terminal back first (GiveBackNow), runs the program's cleanup, and then ends the
// process as the signal would have; resizes, stops and continues are passed on to the driver's
// loop through a pipe; Ctrl-C (SIGINT) and writes to closed pipes (SIGPIPE) are ignored.
#pragma once

#include <csignal>

// Installs the handlers, each signal's previous handling kept for RestoreSignalHandlers. A
// resize writes 'W' to `notifyPipe`, a stop 'T' and a continue 'C'. A signal the program was
// started with ignored (nohup) stays ignored, unless it is raised by a failing instruction.
// The ending signals that are rarely sent (SIGUSR1, the timers, the real-time signals, ...) are
// held back until InstallLaterSignalHandlers, which the driver calls once its first picture is
// out.
void InstallSignalHandlers(int notifyPipe);
// The handlers of the rarely sent ending signals; one that came since InstallSignalHandlers is
// handled now. Once only: later calls do nothing.
void InstallLaterSignalHandlers();
// Puts back what the two replaced, and lets through what the first held back.
void RestoreSignalHandlers();

// `cleanup` runs in the handler of an ending signal after the terminal has been given back and
// before the process dies; it must be async-signal-safe. Null for none.
void SetEndingCleanup(void (*cleanup)());
// Runs that cleanup now, if there is one.
void RunEndingCleanup();

// Ends the process by `sig` as if the program had not caught it.
[[noreturn]] void DieOf(int sig);
// Lets `sig` through to this thread.
void Unblock(int sig);

// Holds the ending signals (not the faults) back while the terminal's state changes, so that a
// handler finds it either before or after a step, never in the middle.
class TEndingSignalsBlocked {
  public:
    TEndingSignalsBlocked();
    ~TEndingSignalsBlocked();
    TEndingSignalsBlocked(const TEndingSignalsBlocked&) = delete;
    TEndingSignalsBlocked& operator=(const TEndingSignalsBlocked&) = delete;

  private:
    sigset_t previous_{};
};
// The same from now until the process ends (while it prints the failure report).
void BlockEndingSignalsForGood();
