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

    struct sigaction end {};
    end.sa_sigaction = OnEndingSignal;
    end.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // One handler at a time: a second signal waits until the first has given the terminal back.
    end.sa_mask = handling.Blockable;
    for (const int sig : kNotifySignals) sigaddset(&end.sa_mask, sig);
    // One call for each: the handler goes in and the previous handling comes back. A signal
    // the program was started with ignored (nohup) is then ignored again; a fault cannot be.
    // Meanwhile the signals are held back, and the ignoring discards one that came.
    const TEndingSignalsBlocked held;
    for (const int sig : ending) {
        Install(sig, end);
        const auto index = static_cast<std::size_t>(sig);
        if (handling.Previous[index].sa_handler == SIG_IGN && !IsSynchronous(sig)) {
            sigaction(sig, &handling.Previous[index], nullptr);
            handling.Installed[index] = false;
        }
    }
}

void RestoreSignalHandlers() {
    for (std::size_t sig = 1; sig < handling.Installed.size(); ++sig) {
        if (!handling.Installed[sig]) continue;
        sigaction(static_cast<int>(sig), &handling.Previous[sig], nullptr);
        handling.Installed[sig] = false;
    }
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
