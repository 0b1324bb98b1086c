#include "framework/terminal/ending_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "framework/terminal/terminal_give_back.h"

namespace {

// The stack the ending signals' handlers run on, so that a fault that overflowed the program's
// own stack still finds room to give the terminal back.
constexpr std::size_t kHandlerStackSize = std::size_t{64} * 1024;
alignas(16) char handlerStack[kHandlerStackSize];

// The signals whose default action ends the process. The first group are faults, raised by the
// instruction that failed: they are never blocked (a blocked fault kills at once).
bool IsFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

bool IsSynchronous(int sig) {
    return IsFault(sig) || sig == SIGTRAP || sig == SIGSYS;
}

// The ending signals nobody sends a program like this one but on purpose (the user signals, the
// timers, the limits, the real-time ones): they are held back from the start and their handlers
// go in after the first picture (InstallLaterSignalHandlers), so that the picture does not wait
// for some forty system calls. One that comes before is handled then.
bool IsRarelySent(int sig) {
    return !IsSynchronous(sig) && sig != SIGABRT && sig != SIGTERM && sig != SIGHUP &&
           sig != SIGQUIT;
}

std::vector<int> EndingSignals() {
    std::vector<int> signals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGTRAP, SIGSYS,  SIGABRT,
                                SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR,  SIGIO};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
    return signals;
}

// Resizes, stops and continues are handled in the driver's loop, outside the handler.
constexpr std::array<int, 3> kNotifySignals = {SIGWINCH, SIGTSTP, SIGCONT};

// What the handlers touch besides the terminal's give-back: plain data set up before they are
// installed. What they do uses only write(), tcsetattr(), sigaction(), pthread_sigmask() and
// raise(), all async-signal-safe.
struct TSignalHandling {
    int NotifyPipe = -1;                            // the self-pipe's end that the handlers write
    sigset_t Blockable{};                           // the ending signals that are not faults
    std::array<struct sigaction, NSIG> Previous{};  // restored at the end
    std::array<bool, NSIG> Installed{};
    std::atomic<void (*)()> Cleanup{nullptr};
    bool OwnHandlerStack = false;  // the handlers' stack is ours (not a sanitizer's)
    struct sigaction End {};       // the ending signals' handling
    // The rarely sent signals this thread holds back until their handlers are in, those it
    // did not hold already; whether they are still waiting for them.
    sigset_t HeldUntilLater{};
    bool LaterPending = false;
};
TSignalHandling handling;

void OnEndingSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    GiveBackNow();
    RunEndingCleanup();
    if (IsFault(sig) && info != nullptr && info->si_code > 0) {
        // A real fault: put back whatever handled it before (the default action, or a
        // sanitizer's report) and return; the faulting instruction runs again and meets it.
        struct sigaction previous = handling.Previous[static_cast<std::size_t>(sig)];
        if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
        sigaction(sig, &previous, nullptr);
        errno = savedErrno;
        return;
    }
    DieOf(sig);
}

void OnNotifySignal(int sig) {
    const int savedErrno = errno;
    const char token = sig == SIGWINCH ? 'W' : sig == SIGTSTP ? 'T' : 'C';
    if (handling.NotifyPipe >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(handling.NotifyPipe, &token, 1);
    }
    errno = savedErrno;
}

void Install(int sig, const struct sigaction& action) {
    const auto index = static_cast<std::size_t>(sig);
    sigaction(sig, &action, &handling.Previous[index]);
    handling.Installed[index] = true;
}

// The ending signals' handlers get a stack of their own, unless one is set up already (a
// sanitizer's, which is kept).
void InstallHandlerStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = handlerStack;
    ours.ss_size = sizeof handlerStack;
    handling.OwnHandlerStack = sigaltstack(&ours, nullptr) == 0;
}

// One call for each: the handler goes in and the previous handling comes back. A signal the
// program was started with ignored (nohup) is then ignored again; a fault cannot be.
void InstallEnding(int sig) {
    Install(sig, handling.End);
    const auto index = static_cast<std::size_t>(sig);
    if (handling.Previous[index].sa_handler == SIG_IGN && !IsSynchronous(sig)) {
        sigaction(sig, &handling.Previous[index], nullptr);
        handling.Installed[index] = false;
    }
}

// Lets the rarely sent signals through again, if they are still held for their handlers.
void ReleaseHeldUntilLater() {
    if (!handling.LaterPending) return;
    handling.LaterPending = false;
    pthread_sigmask(SIG_UNBLOCK, &handling.HeldUntilLater, nullptr);
}

void RemoveHandlerStack() {
    if (!handling.OwnHandlerStack) return;
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    handling.OwnHandlerStack = false;
}

}  // namespace

void InstallSignalHandlers(int notifyPipe) {
    handling.NotifyPipe = notifyPipe;
    InstallHandlerStack();
    const std::vector<int> ending = EndingSignals();
    sigemptyset(&handling.Blockable);
    for (const int sig : ending) {
        if (!IsSynchronous(sig)) sigaddset(&handling.Blockable, sig);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Install(SIGINT, ignore);  // Ctrl-C does nothing, and neither does kill -INT
    // A write to a closed pipe fails like any other write; the terminal does not die of it.
    Install(SIGPIPE, ignore);

    struct sigaction notify {};
    notify.sa_handler = OnNotifySignal;
    notify.sa_flags = SA_RESTART;  // file writes elsewhere must not see EINTR
    sigemptyset(&notify.sa_mask);
    for (const int sig : kNotifySignals) Install(sig, notify);

    struct sigaction& end = handling.End;
    end = {};
    end.sa_sigaction = OnEndingSignal;
    end.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One handler at a time: a second signal waits until the first has given the terminal back.
    end.sa_mask = handling.Blockable;
    for (const int sig : kNotifySignals) sigaddset(&end.sa_mask, sig);
    // The rarely sent ones are held back until InstallLaterSignalHandlers (those the thread
    // held already stay held after it).
    sigset_t later, before;
    sigemptyset(&later);
    for (const int sig : ending) {
        if (IsRarelySent(sig)) sigaddset(&later, sig);
    }
    pthread_sigmask(SIG_BLOCK, &later, &before);
    handling.HeldUntilLater = later;
    for (const int sig : ending) {
        if (IsRarelySent(sig) && sigismember(&before, sig) == 1) {
            sigdelset(&handling.HeldUntilLater, sig);
        }
    }
    handling.LaterPending = true;
    // Meanwhile the signals are held back, and the ignoring discards one that came.
    const TEndingSignalsBlocked held;
    for (const int sig : ending) {
        if (!IsRarelySent(sig)) InstallEnding(sig);
    }
}

void InstallLaterSignalHandlers() {
    if (!handling.LaterPending) return;
    {
        const TEndingSignalsBlocked held;
        for (const int sig : EndingSignals()) {
            if (IsRarelySent(sig)) InstallEnding(sig);
        }
    }
    ReleaseHeldUntilLater();  // one that came meanwhile is handled now
}

void RestoreSignalHandlers() {
    for (std::size_t sig = 1; sig < handling.Installed.size(); ++sig) {
        if (!handling.Installed[sig]) continue;
        sigaction(static_cast<int>(sig), &handling.Previous[sig], nullptr);
        handling.Installed[sig] = false;
    }
    // Closed before the first picture: a rarely sent signal that came meanwhile meets its
    // previous handling now, as it would have without the driver.
    ReleaseHeldUntilLater();
    RemoveHandlerStack();
    handling.NotifyPipe = -1;
}

void SetEndingCleanup(void (*cleanup)()) {
    handling.Cleanup.store(cleanup);
}

void RunEndingCleanup() {
    if (void (*cleanup)() = handling.Cleanup.load()) cleanup();
}

void Unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void DieOf(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    Unblock(sig);
    raise(sig);
    // A signal that is not fatal after all (it cannot happen for these): end anyway.
    ::_exit(128 + sig);
}

TEndingSignalsBlocked::TEndingSignalsBlocked() {
    pthread_sigmask(SIG_BLOCK, &handling.Blockable, &previous_);
}

TEndingSignalsBlocked::~TEndingSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void BlockEndingSignalsForGood() {
    pthread_sigmask(SIG_BLOCK, &handling.Blockable, nullptr);
}
