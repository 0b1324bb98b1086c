// TSyncHold: strace attached to a running build/skelwright, holding each of its fsync calls for
// three seconds, so that a Begin Make stays in the middle (its temporary file written, not yet
// in its place) long enough to be interrupted; and, when the process is gone, how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TSyncHold {
  public:
    // Whether strace is there to hold a make; false with the reason in `why`.
    static bool Available(std::string& why);

    // Attaches to `pid`; what strace reports goes to `log`.
    TSyncHold(pid_t pid, const std::filesystem::path& log);
    ~TSyncHold();
    TSyncHold(const TSyncHold&) = delete;
    TSyncHold& operator=(const TSyncHold&) = delete;

    // Whether strace traces the process now (waits for it, at most ten seconds).
    bool Attached() const { return attached_; }
    // Waits until the traced process has ended and strace with it, then gives strace's line on
    // that end: "+++ killed by SIGHUP +++", "+++ exited with 0 +++"; empty on time-out.
    std::string Ending(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Detaches strace; the process goes on untraced (a leak check at its end cannot run traced).
    void Release();

  private:
    pid_t tracer_ = -1;
    std::filesystem::path log_;
    bool attached_ = false;
};

// Checks `done` every few milliseconds until it holds, at most `timeout`; whether it did.
bool WaitUntilTrue(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
