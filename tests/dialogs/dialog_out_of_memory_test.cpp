// Running out of memory while a dialog is being built ends the program with the run-time error
// report for heap overflow, error 203, and that exit code. Each case runs in a child process
// whose address space is capped just above what it uses once warmed up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/run_error.h"
#include "tests/dialogs/run_dialog.h"

namespace {

// Whether AddressSanitizer is built in: GCC says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The process's address space in bytes, from /proc/self/status.
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::size_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct TChildEnd {
    int exitCode = -1;
    std::string output;
};

// Builds dialogs with `build` in a child, keeping every one, until the heap gives out.
TChildEnd BuildUntilTheHeapIsExhausted(const std::function<std::unique_ptr<TDialog>()>& build) {
    int out[2];
    if (::pipe(out) != 0) return {};
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        InstallHeapErrorHandler();
        std::vector<std::unique_ptr<TDialog>> kept;
        kept.reserve(1 << 20);
        kept.push_back(build());  // every code path has run once before the cap
        const rlimit cap{AddressSpace() + (8u << 20), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(90);
        for (std::size_t i = 1; i < kept.capacity(); ++i) kept.push_back(build());
        ::_exit(91);  // the heap never ran out
    }
    ::close(out[1]);
    TChildEnd end;
    char buf[256];
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        end.output.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

class DialogOutOfMemory : public ::testing::TestWithParam<TDialogKind> {};

TEST_P(DialogOutOfMemory, EndsTheProgramWithError203) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer ignores RLIMIT_AS and reserves its own memory; the heap "
                        "cannot be exhausted this way in a sanitizer build";
    }
    std::function<std::unique_ptr<TDialog>()> build;
    switch (GetParam()) {
        case TDialogKind::ProgramInfo:
            build = [] { return ProgramInfoDialog(); };
            break;
        case TDialogKind::About:
            build = NewAboutDialog;
            break;
        case TDialogKind::Complete:
            build = CompleteDialog;
            break;
    }
    const TChildEnd end = BuildUntilTheHeapIsExhausted(build);
    EXPECT_EQ(end.exitCode, 203);
    EXPECT_EQ(end.output, "Runtime error 203 at 00CB:0000.\r\n");
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, DialogOutOfMemory,
                         ::testing::Values(TDialogKind::ProgramInfo, TDialogKind::About,
                                           TDialogKind::Complete),
                         [](const ::testing::TestParamInfo<TDialogKind>& info) {
                             return std::string(DialogName(info.param));
                         });

}  // namespace
