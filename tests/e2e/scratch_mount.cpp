/*
 * Mounts a small tmpfs for a test, which can then be made read-only or filled up.
 * EnterPrivateMounts comes first, so that the mount stays out of the rest of the system.
 */
#include "e2e/scratch_mount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "support/private_mounts.h"

namespace fs = std::filesystem;

bool EnterPrivateMounts(std::string& why) {
    // The static makes the move happen on the first call only; later calls return the same result.
    static const std::string reason = EnterPrivateMountNamespace();
    why = reason;
    return reason.empty();
}

TScratchMount::TScratchMount(fs::path dir, std::size_t bytes)
    : dir_(std::move(dir)), bytes_(bytes) {
    // A failure here is not reported by itself: the mount below then fails and sets error_.
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = std::string("mount: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

TScratchMount::~TScratchMount() {
    // Detaching works even while files on the mount are still open.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool TScratchMount::SetReadOnly(bool readOnly) {
    const std::string options = "size=" + std::to_string(bytes_) + ",mode=0777";
    // A remount replaces the flags, so those of the first mount are given again.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV |
                                (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", flags, options.c_str()) != 0) {
        error_ = std::string("remount: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::size_t TScratchMount::Fill(const std::string& name) {
    const int fd = ::open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::size_t total = 0;
    const std::vector<char> zeros(4096, '\0');
    // Whole pages first, then what a smaller write may still find.
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{512}, std::size_t{1}}) {
        for (;;) {
            const ssize_t n = ::write(fd, zeros.data(), chunk);
            // A full disk ends the loop, and the next smaller size is tried; a short write is
            // counted and the loop goes on.
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return total;
}
