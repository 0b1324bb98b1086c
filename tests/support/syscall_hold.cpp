/*
 * Holds a process by letting strace inject SIGSTOP, then reads two sources to learn its state:
 * strace's log and the process's status in /proc. Waiting for the hold comes before releasing it,
 * since SIGCONT is sent only after the log shows the stop.
 */
#include "support/syscall_hold.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "support/wait_until.h"

namespace {

// Whether `signal` is among the pending signals of `pid`, its own or its process's.
bool SignalPending(pid_t pid, int signal) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        // The mask is hexadecimal, with signal n at bit n - 1: SIGHUP, number 1, is bit 0.
        const std::uint64_t mask = std::stoull(line.substr(7), nullptr, 16);
        if ((mask >> (signal - 1)) & 1U) return true;
    }
    return false;
}

}  // namespace

// `logs_` is declared before `tracer_`, so the folder exists when the log's path is made and
// outlives the tracer.
TSyscallHold::TSyscallHold(pid_t pid, const std::string& call)
    : pid_(pid),
      tracer_(pid, TTraceOptions{call, "signal=SIGSTOP:when=1", "", logs_ / "strace.log", ""}) {}

TSyscallHold::~TSyscallHold() {
    // A zero timeout looks at the log without sleeping, so a process that was never stopped does
    // not delay the end.
    if (!released_ && Attached() && Held(std::chrono::milliseconds(0))) Release();
}

bool TSyscallHold::Held(std::chrono::milliseconds timeout) const {
    return WaitUntil(
        [&] {
            // The line stays in the log, so this remains true after the process goes on.
            return ReadFile(tracer_.Log()).find("--- stopped by SIGSTOP ---") != std::string::npos;
        },
        timeout);
}

bool TSyscallHold::Pending(int signal, std::chrono::milliseconds timeout) const {
    // Or already taken: what continued the program may have come with it.
    const std::string taken = std::string("--- SIG") + sigabbrev_np(signal) + " ";
    return WaitUntil(
        [&] {
            return SignalPending(pid_, signal) ||
                   ReadFile(tracer_.Log()).find(taken) != std::string::npos;
        },
        timeout);
}

bool TSyscallHold::Release() {
    if (!Held()) return false;
    released_ = true;
    return ::kill(pid_, SIGCONT) == 0;
}
