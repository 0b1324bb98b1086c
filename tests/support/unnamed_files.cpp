/*
 * Installs a seccomp filter that refuses opens asking for a nameless file, and looks for
 * unfinished files of another process. The filter is a small program run by the kernel on system
 * calls; it loads the call's number, then tests the flags argument. The search tries hidden names
 * in the folder first, then the links under /proc/PID/fd, because a nameless file appears in no
 * folder listing.
 */
#include "support/unnamed_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The flag bit that asks for a file without a name (O_TMPFILE holds O_DIRECTORY as well).
constexpr unsigned kUnnamedBit = O_TMPFILE & ~O_DIRECTORY;

// The low half of argument `n` of the system call (the flags fit in it).
constexpr unsigned ArgumentOffset(unsigned n) {
    // Each argument takes 8 bytes, and on a little-endian machine its low half comes first:
    // argument 2 is at 16 + 2 * 8 = 32.
    return static_cast<unsigned>(offsetof(seccomp_data, args)) + n * 8U;
}

sock_filter Statement(std::uint16_t code, std::uint32_t k) {
    return BPF_STMT(code, k);
}
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no) {
    return BPF_JUMP(code, k, yes, no);
}

}  // namespace

std::string RefuseUnnamedFiles() {
    const std::uint32_t refuse = SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA);
    // The two counts of a jump say how many instructions to skip on yes and on no: a call other
    // than openat skips 3, past the load, the test and the refusal. The flags are argument 2 of
    // openat but argument 1 of open.
    std::vector<sock_filter> program = {
        Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        Jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(2)),
        Jump(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
        Statement(BPF_RET | BPF_K, refuse),
#ifdef SYS_open
        Jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 3),
        Statement(BPF_LD | BPF_W | BPF_ABS, ArgumentOffset(1)),
        Jump(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
        Statement(BPF_RET | BPF_K, refuse),
#endif
        Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without this promise the kernel refuses a filter from an unprivileged process, so it must
    // come first. Neither step can be undone.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        return std::string("no seccomp filter: ") + std::strerror(errno);
    }
    return {};
}

bool HoldsUnfinishedFile(pid_t pid, const std::string& dir, const std::string& fileName) {
    for (const std::string& name : ListDir(dir)) {
        if (name.rfind("." + fileName + ".", 0) == 0) return true;
    }
    char real[PATH_MAX];
    // The links in /proc show resolved paths, so `dir` must be resolved before comparing.
    if (::realpath(dir.c_str(), real) == nullptr) return false;
    // The kernel names a file without a name "FOLDER/#INODE (deleted)".
    const std::string prefix = std::string(real) + "/#";
    const std::string deleted = " (deleted)";
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = ::opendir(fds.c_str());
    if (listing == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
        // "." and ".." are no links and are skipped here, as is a descriptor closed meanwhile.
        if (n <= 0) continue;
        const std::string link(target, static_cast<std::size_t>(n));
        // Both ends must match: a deleted file that had a name lacks the "#". The link does not
        // tell which file it is for, so `fileName` plays no part here.
        if (link.rfind(prefix, 0) == 0 && link.size() > deleted.size() &&
            link.compare(link.size() - deleted.size(), deleted.size(), deleted) == 0) {
            found = true;
        }
    }
    ::closedir(listing);
    return found;
}
