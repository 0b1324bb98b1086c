// TScratchMount: a small tmpfs of one test's own (a full disk, a read-only file system), mounted
// in a mount namespace private to the test's process, so that nothing is left mounted when the
// process ends however it ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Moves this process into a mount namespace of its own (once; later calls only report). Must
// run before the TmuxSession is made, so that the terminal's shell and the program see the
// mounts too. Needs root, or else an unprivileged user namespace, in which the process then
// counts as root; false with the reason in `why` when neither is possible.
bool EnterPrivateMounts(std::string& why);

class TScratchMount {
  public:
    // Mounts a tmpfs of `bytes` (whole pages), writable by everyone, on `dir`, made if missing.
    TScratchMount(std::filesystem::path dir, std::size_t bytes);
    ~TScratchMount();
    TScratchMount(const TScratchMount&) = delete;
    TScratchMount& operator=(const TScratchMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Dir() const { return dir_; }

    // Remounts it read-only or read-write; false with Error() set on failure.
    bool SetReadOnly(bool readOnly);
    // Writes a file of zeros that takes all the room left; the bytes it holds.
    std::size_t Fill(const std::string& name);

  private:
    std::filesystem::path dir_;
    std::size_t bytes_ = 0;
    bool mounted_ = false;
    std::string error_;
};
