// TSyscallHold: a process held in the middle of what it does, for as long as the test needs.
// strace stops it with SIGSTOP just after its first call of a given system call returns (after
// the first fsync, a make has its text written and synced, not yet in its place); it stays
// stopped until the test releases it with SIGCONT, or until something else continues it (the
// hang-up of its terminal continues a session leader). Signals sent meanwhile wait, and are
// handled as soon as it goes on; strace stays attached to tell how it then ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "support/syscall_tracer.h"
#include "support/temp_dir.h"

class TSyscallHold {
  public:
    // Whether strace is there to hold a process; false with the reason in `why`.
    static bool Available(std::string& why) { return TSyscallTracer::Available(why); }

    // Attaches to `pid`, to hold it after its first `call`.
    explicit TSyscallHold(pid_t pid, const std::string& call = "fsync");
    // Releases it, when it is still held.
    ~TSyscallHold();
    TSyscallHold(const TSyscallHold&) = delete;
    TSyscallHold& operator=(const TSyscallHold&) = delete;

    bool Attached() const { return tracer_.Attached(); }
    // Waits until the process is held (at most `timeout`).
    bool Held(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until `signal` waits for the held process (sent by someone else), or has been taken,
    // at most `timeout`.
    bool Pending(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Lets the held process go on, once it is held; false when it never was.
    bool Release();
    // See TSyscallTracer.
    std::string Ending(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return tracer_.Ending(timeout);
    }
    void Detach() { tracer_.Detach(); }

  private:
    pid_t pid_;
    TTempDir logs_;
    TSyscallTracer tracer_;
    bool released_ = false;
};
