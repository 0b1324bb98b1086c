/*
 * Reads a process's address space from its status file under /proc and sets the calling process's
 * own soft limit.
 */
#include "support/address_space.h"

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

std::size_t AddressSpaceOf(pid_t pid) {
    const std::string path =
        pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status";
    std::ifstream status(path);
    std::size_t kib = 0;
    for (std::string line; std::getline(status, line);) {
        if (std::sscanf(line.c_str(), "VmSize: %zu kB", &kib) == 1) break;
    }
    return kib * 1024;
}

bool CapAddressSpace(std::size_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    // The hard limit goes back as it was read; a soft limit above it is refused.
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}
