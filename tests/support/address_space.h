// Running a child out of memory on purpose: the address space a process uses, and a cap on it
// just above that, so that the heap runs out where the test wants it to.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Whether AddressSanitizer is built in (GCC says so with a macro, clang with a feature test). It
// ignores RLIMIT_AS and reserves its own memory: under it a cap never makes the heap run out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What a test skipped under AddressSanitizer says.
inline constexpr const char* kNoCapUnderAddressSanitizer =
    "AddressSanitizer ignores RLIMIT_AS and reserves its own memory: the heap never runs out "
    "under a cap";

// The address space that `pid` (by default this process) uses now (VmSize), in bytes; 0 when
// it cannot be read.
std::size_t AddressSpaceOf(pid_t pid = 0);
// In a child: caps its address space at `bytes` (the soft limit of RLIMIT_AS). False when refused.
bool CapAddressSpace(std::size_t bytes);
