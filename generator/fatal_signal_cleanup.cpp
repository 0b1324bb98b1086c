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

TFatalSignalCleanup::TFatalSignalCleanup() {
    static_assert(std::size(kSignals) == kCount);
    struct sigaction handler {};
    handler.sa_handler = RemoveAndDie;
    sigfillset(&handler.sa_mask);  // one of them at a time
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        saved_[i] = current;
        installed_[i] = ::sigaction(kSignals[i], &handler, nullptr) == 0;
    }
}

TFatalSignalCleanup::~TFatalSignalCleanup() {
    Restore();
}

void TFatalSignalCleanup::Restore() {
    for (std::size_t i = 0; i < kCount; ++i) {
        if (installed_[i]) ::sigaction(kSignals[i], &saved_[i], nullptr);
        installed_[i] = false;
    }
}
