#include "generator/fatal_signal_cleanup.h"

#include <csignal>

#include "generator/pending_temporary_file.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};

void RemoveAndDie(int sig) {
    RemovePendingTemporaryFile();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
}

}  // namespace

void TFatalSignalCleanup::Install() {
    static_assert(std::size(kSignals) == kCount);
    if (active_) return;
    active_ = true;
    struct sigaction handler {};
    handler.sa_handler = RemoveAndDie;
    sigfillset(&handler.sa_mask);  // one of them at a time
    for (std::size_t i = 0; i < kCount; ++i) {
        // One call puts the handler in and tells what was there; a disposition that is not the
        // default goes back at once (the signals are held, so none comes in between).
        struct sigaction previous {};
        if (::sigaction(kSignals[i], &handler, &previous) != 0) continue;
        if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
            ::sigaction(kSignals[i], &previous, nullptr);
            continue;
        }
        saved_[i] = previous;
        installed_[i] = true;
    }
}

TFatalSignalCleanup::~TFatalSignalCleanup() {
    Restore();
}

void TFatalSignalCleanup::Restore() {
    active_ = false;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (installed_[i]) ::sigaction(kSignals[i], &saved_[i], nullptr);
        installed_[i] = false;
    }
}
