// Makes system calls of this process fail from now on, through a seccomp filter (no privileges
// needed): for faults the kernel would only give under pressure, such as a wait for input that
// fails, or a terminal that refuses its modes.
#pragma once

#include <initializer_list>
#include <optional>

// Every later call of one of `calls` (system call numbers) fails with `error`; for ioctl only
// the request `request`, when given. False when the kernel refuses the filter (the caller skips).
bool FailSystemCalls(std::initializer_list<long> calls, int error,
                     std::optional<unsigned long> request = std::nullopt);
