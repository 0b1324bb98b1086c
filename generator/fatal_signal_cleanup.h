// Removes a make's temporary file when a signal ends the program in the middle of the make.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>

// While a make's temporary file has a name: each of SIGTERM, SIGHUP, SIGQUIT and SIGINT whose
// disposition is the default one (the program would simply die of it) gets a handler that
// removes the pending temporary file and then dies of the same signal. A signal that is ignored
// or has a handler already (the terminal driver's, which removes the file itself) is left as it
// is. A file without a name needs none of this: the kernel frees it with the dying process.
class TFatalSignalCleanup {
  public:
    TFatalSignalCleanup() = default;
    ~TFatalSignalCleanup();
    TFatalSignalCleanup(const TFatalSignalCleanup&) = delete;
    TFatalSignalCleanup& operator=(const TFatalSignalCleanup&) = delete;

    // Puts the handlers in (nothing when they are in already). Call with signals held.
    void Install();
    // Puts the dispositions back as they were (nothing when no handler is in).
    void Restore();

  private:
    static constexpr std::size_t kCount = 4;
    std::array<struct sigaction, kCount> saved_{};  // what each handled signal had
    std::array<bool, kCount> installed_{};          // whether the handler was put in
    bool active_ = false;                           // Install has run, Restore not yet
};
