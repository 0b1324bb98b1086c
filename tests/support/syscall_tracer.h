// TSyscallTracer: strace attached to a running process, tracing some of its system calls into a
// log and acting on them as strace's injection says (failing the first one with EIO, killing
// the process as it enters one, stopping it after one). Once the process has ended, strace's
// line on that end tells how it ended, also for a process that is not the test's child.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/process.h"

struct TTraceOptions {
    std::string Calls;     // the calls traced, names separated by commas ("fsync", "open,openat")
    std::string Inject;    // what strace does to them ("error=EIO:when=1"); nothing when empty
    std::string OnlyPath;  // only calls on this file are traced, when not empty
    std::string Log = "/dev/null";  // where the trace goes
    std::string ExtraCalls;         // traced besides Calls, but nothing is done to them
};

class TSyscallTracer {
  public:
    // Whether strace is there; false with the reason in `why`.
    static bool Available(std::string& why);

    // Attaches to `pid` and returns once strace traces it (at most ten seconds).
    TSyscallTracer(pid_t pid, const TTraceOptions& options);
    // Detaches, when strace still runs.
    ~TSyscallTracer();
    TSyscallTracer(const TSyscallTracer&) = delete;
    TSyscallTracer& operator=(const TSyscallTracer&) = delete;

    bool Attached() const { return attached_; }
    pid_t Traced() const { return pid_; }
    const std::string& Log() const { return log_; }
    // Waits until the traced process has ended and strace with it, then gives strace's line on
    // that end: "+++ killed by SIGHUP +++", "+++ exited with 0 +++"; empty on time-out.
    std::string Ending(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends strace; the process goes on untraced (a leak check at its end cannot run traced).
    void Detach();

  private:
    pid_t pid_;
    std::optional<TProcess> tracer_;
    std::string log_;
    bool attached_ = false;
};

// Whether `pid` is traced by someone now.
bool IsTraced(pid_t pid);
