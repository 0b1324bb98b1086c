#include "shared/run_error.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <new>

namespace {

constexpr std::size_t kMaxHooks = 8;
std::array<std::atomic<TExitHook>, kMaxHooks> hooks{};
TRunErrorInterceptor interceptor = nullptr;

// Formats into a fixed buffer so that the report needs no heap (it may be the heap that failed).
std::size_t FormatInto(char* out, std::size_t size, int code, TErrorPlace place) {
    const int n = std::snprintf(out, size, "Runtime error %03d at %04X:%04X.\r\n", code % 1000,
                                unsigned{place.Segment}, unsigned{place.Offset});
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void HeapExhausted() {
    RunError(203, TErrorPlace{kSegmentHeap, 0});
}

}  // namespace

std::string FormatRunError(int code, TErrorPlace place) {
    char line[64];
    return std::string(line, FormatInto(line, sizeof line, code, place));
}

void AddExitHook(TExitHook hook) {
    for (auto& slot : hooks) {
        TExitHook expected = nullptr;
        if (slot.compare_exchange_strong(expected, hook)) return;
    }
}

void RemoveExitHook(TExitHook hook) {
    for (auto& slot : hooks) {
        TExitHook expected = hook;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void RunExitHooks() {
    for (std::size_t i = kMaxHooks; i-- > 0;) {
        if (TExitHook hook = hooks[i].exchange(nullptr)) hook();
    }
}

void RunError(int code, TErrorPlace place) {
    if (interceptor != nullptr) interceptor(code, place);
    RunExitHooks();
    std::fflush(stdout);
    char line[64];
    const std::size_t n = FormatInto(line, sizeof line, code, place);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(STDOUT_FILENO, line + done, n - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    ::_exit(code);
}

void InstallHeapErrorHandler() {
    std::set_new_handler(HeapExhausted);
}

void SetRunErrorInterceptor(TRunErrorInterceptor intercept) {
    interceptor = intercept;
}
