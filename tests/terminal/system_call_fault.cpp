/*
 * Builds a classic BPF program and installs it as a seccomp filter. It checks the architecture,
 * then compares the call number with each listed call in turn; a match returns the error, and what
 * falls through is allowed.
 */
#include "terminal/system_call_fault.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

bool FailSystemCalls(std::initializer_list<long> calls, int error,
                     std::optional<unsigned long> request) {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    const auto load = [](std::size_t offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
    };
    const sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    const sock_filter fail =
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & 0xFFFF));
    // Call numbers differ between architectures, so calls made under another one are allowed
    // unchecked.
    std::vector<sock_filter> program = {
        load(offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        allow,
        load(offsetof(seccomp_data, nr)),
    };
    for (const long call : calls) {
        // Not this call: on to the next comparison.
        const std::uint8_t skip = request ? 3 : 1;
        // With a request, a mismatch jumps 3 ahead, past the argument's load, its comparison and
        // the failure, to the reload; otherwise 1, past the failure.
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, skip));
        if (request) {
            program.push_back(load(offsetof(seccomp_data, args[1])));
            program.push_back(
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*request), 0, 1));
        }
        program.push_back(fail);
        // The argument replaced the number in the accumulator, which the next comparison reads.
        if (request) program.push_back(load(offsetof(seccomp_data, nr)));
    }
    program.push_back(allow);
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // An unprivileged process may install a filter only once no_new_privs is set.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
