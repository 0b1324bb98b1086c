/*
 * Moves the calling process into a mount namespace of its own, directly where the kernel allows
 * it, otherwise as root of a new user namespace, and then cuts the propagation of its mounts.
 * Failure comes back as text, success as an empty string.
 */
#include "support/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

}  // namespace

std::string EnterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const int first = errno;
        // Not root: a user namespace of our own, in which we may mount.
        const uid_t uid = ::geteuid();
        // Both ids are read before the unshare: in the new namespace, until mapped, they would
        // read as the overflow id.
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of our own (") + std::strerror(first) +
                   ") and no user namespace either (" + std::strerror(errno) + ")";
        }
        WriteProcFile("/proc/self/setgroups", "deny");
        // For uid 1000 this writes "0 1000 1": one id, 0 inside, 1000 outside.
        if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return "cannot map our user into the new user namespace";
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (errno == EINVAL) {
            return "the mounts cannot be made private: the root directory is not a mount point "
                   "(a chroot?)";
        }
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    }
    return {};
}
