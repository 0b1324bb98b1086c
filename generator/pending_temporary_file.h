// The temporary file of a make in progress, kept where a fatal signal's handler can remove it.
#pragma once

#include <csignal>
#include <string>

// Removes the temporary file that a make is writing, if there is one, and forgets it. Safe to
// call from a signal handler: it reads a fixed buffer and calls unlink() only.
void RemovePendingTemporaryFile();

// Signals held back while the record of the temporary file and the file itself change together
// (its create, its rename, its removal), so that a handler never sees the one without the other.
class TSignalsHeld {
  public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

  private:
    sigset_t saved_{};  // the mask as it was
};

// Stores `name` as the file to remove; false when it is too long for the buffer. Call with
// signals held, just before the file is created, and Arm it once the create succeeded.
bool PreparePendingTemporaryFile(const std::string& name);
void ArmPendingTemporaryFile();
// Forgets the file without removing it (it was renamed into place, or removed by the caller).
void ForgetPendingTemporaryFile();
