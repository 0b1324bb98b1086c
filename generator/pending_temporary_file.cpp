/*
 * Keeps one file name in a fixed buffer with a flag beside it, so that the name can be prepared
 * before the create and unlinked from a signal handler only while the flag is set.
 */
#include "generator/pending_temporary_file.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace {

char pendingName[PATH_MAX + 1] = {};
volatile std::sig_atomic_t pendingArmed = 0;

}  // namespace

void RemovePendingTemporaryFile() {
    if (pendingArmed == 0) return;
    pendingArmed = 0;
    ::unlink(pendingName);
}

TSignalsHeld::TSignalsHeld() {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &saved_);
}

TSignalsHeld::~TSignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

bool PreparePendingTemporaryFile(const std::string& name) {
    pendingArmed = 0;
    // The >= leaves room for the terminating NUL.
    if (name.size() >= sizeof pendingName) return false;
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    return true;
}

void ArmPendingTemporaryFile() {
    pendingArmed = 1;
}

void ForgetPendingTemporaryFile() {
    pendingArmed = 0;
}
