#include "shared/run_error.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

namespace {

// The registered hooks, the last registered at the back. Running them takes nothing from the
// heap: each is taken off the back, then called.
std::vector<TExitHook>& Hooks() {
    static std::vector<TExitHook> hooks;
    return hooks;
}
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
    if (hook != nullptr) Hooks().push_back(hook);
}

void RemoveExitHook(TExitHook hook) {
    std::erase(Hooks(), hook);
}

void RunExitHooks() {
    std::vector<TExitHook>& hooks = Hooks();
    while (!hooks.empty()) {
        const TExitHook hook = hooks.back();
        hooks.pop_back();
        hook();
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
